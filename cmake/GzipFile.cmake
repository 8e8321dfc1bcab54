# SPDX-License-Identifier: BSD-2-Clause
# reverse_gzip_file(INPUT OUTPUT TARGET): makes OUTPUT, INPUT compressed as
# Debian compresses manual pages and changelogs (gzip -9n: the best
# compression, and neither the file's name nor its time in the header, so
# that the same input always gives the same bytes), in the build of
# TARGET, which is part of every build.
find_program(REVERSE_GZIP gzip REQUIRED)

function(reverse_gzip_file input output target)
  get_filename_component(name ${output} NAME_WLE)
  get_filename_component(dir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${input} ${dir}/${name}
    COMMAND ${REVERSE_GZIP} -9nf ${dir}/${name}
    DEPENDS ${input}
    COMMENT "Compressing ${name}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
