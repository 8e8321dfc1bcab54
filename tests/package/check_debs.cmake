# SPDX-License-Identifier: BSD-2-Clause
# Checks the Debian packages that cpack made, as a user gets them:
#   cmake -DPACKAGE_DIR=<cpack's output folder> -DVERSION=<package version>
#         -DLIBDIR=<library folder under /usr> -DRUNTIME_PACKAGE=libreverse1
#         -DDEVELOPMENT_PACKAGE=libreverse-dev -DTOOL_PACKAGE=reverse-video
#         -DSAMPLE=<examples/sample.pbm> -DCONSUMER_DIR=<tests/consumer>
#         -DWORK=<scratch dir> -DC_COMPILER=... -DCXX_COMPILER=...
#         -P check_debs.cmake
# Each package holds its files and nothing else, and depends on what it
# needs; unpacked together into a scratch root with dpkg -x, the tool
# corrects the bundled sample with the unpacked library, its manual page
# renders, and the consumer programs build against the unpacked
# libreverse-dev through find_package and pkg-config. Last, lintian must
# find no error in them.
cmake_minimum_required(VERSION 3.25)

include(${CONSUMER_DIR}/consumers.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(root ${WORK}/root)
set(libdir ${root}/usr/${LIBDIR})

run("dpkg --print-architecture" dpkg --print-architecture)
string(STRIP "${run_output}" arch)
string(REGEX MATCH "^[0-9]+" major "${VERSION}")

# The package files, each with its fields.
set(packages ${RUNTIME_PACKAGE} ${DEVELOPMENT_PACKAGE} ${TOOL_PACKAGE})
foreach(package IN LISTS packages)
  set(deb_${package} ${PACKAGE_DIR}/${package}_${VERSION}_${arch}.deb)
  if(NOT EXISTS ${deb_${package}})
    message(FATAL_ERROR "${deb_${package}} is missing: make the packages first "
                        "(cmake --workflow --preset package runs cpack before this test)")
  endif()
  foreach(field Package Version Depends)
    execute_process(COMMAND dpkg-deb --field ${deb_${package}} ${field}
      OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(${field}_${package} "${value}")
  endforeach()
  if(NOT Package_${package} STREQUAL package OR NOT Version_${package} STREQUAL VERSION)
    message(FATAL_ERROR "${deb_${package}} is ${Package_${package}} ${Version_${package}}, "
                        "not ${package} ${VERSION}")
  endif()
  message(STATUS "${package} ${VERSION} Depends: ${Depends_${package}}")
endforeach()

# Dependencies: the library's from dpkg-shlibdeps (the C run-time among
# them); the other two on the library of the same version; the tool also
# on the package of the Leptonica it links (below).
function(require_dependency package dependency)
  string(REPLACE ", " ";" depends "${Depends_${package}}")
  if(NOT dependency IN_LIST depends)
    message(FATAL_ERROR "${package} does not depend on '${dependency}': ${Depends_${package}}")
  endif()
endfunction()
function(require_dependency_on package dependency)
  if(NOT ", ${Depends_${package}}," MATCHES ", ${dependency}( \\([^)]*\\))?,")
    message(FATAL_ERROR "${package} does not depend on ${dependency}: ${Depends_${package}}")
  endif()
endfunction()
require_dependency_on(${RUNTIME_PACKAGE} libc6)
require_dependency(${DEVELOPMENT_PACKAGE} "${RUNTIME_PACKAGE} (= ${VERSION})")
require_dependency(${TOOL_PACKAGE} "${RUNTIME_PACKAGE} (= ${VERSION})")

# The shlibs file by which programs built against the library get their
# dependency on it.
run("read the shlibs file" dpkg-deb --info ${deb_${RUNTIME_PACKAGE}} shlibs)
string(STRIP "${run_output}" shlibs)
if(NOT shlibs STREQUAL "libReverse ${major} ${RUNTIME_PACKAGE} (>= ${VERSION})")
  message(FATAL_ERROR "${RUNTIME_PACKAGE}'s shlibs file: '${shlibs}'")
endif()

# What each package holds.
set(doc usr/share/doc)
set(contents_${RUNTIME_PACKAGE}
  usr/${LIBDIR}/libReverse.so.${major} usr/${LIBDIR}/libReverse.so.${VERSION})
set(contents_${DEVELOPMENT_PACKAGE}
  usr/include/reverse.h usr/${LIBDIR}/libReverse.so usr/${LIBDIR}/pkgconfig/reverse.pc
  usr/${LIBDIR}/cmake/Reverse/ReverseConfig.cmake
  usr/${LIBDIR}/cmake/Reverse/ReverseConfigVersion.cmake
  usr/${LIBDIR}/cmake/Reverse/ReverseTargets.cmake
  usr/${LIBDIR}/cmake/Reverse/ReverseTargets-release.cmake)
set(contents_${TOOL_PACKAGE} usr/bin/reverse-video usr/share/man/man1/reverse-video.1.gz)
foreach(package IN LISTS packages)
  list(APPEND contents_${package}
    ${doc}/${package}/copyright ${doc}/${package}/changelog.gz)
  set(alone ${WORK}/${package})
  run("dpkg -x ${package}" dpkg -x ${deb_${package}} ${alone})
  run("dpkg -x ${package} into the scratch root" dpkg -x ${deb_${package}} ${root})
  file(GLOB_RECURSE held LIST_DIRECTORIES false RELATIVE ${alone} ${alone}/*)
  list(SORT held)
  list(SORT contents_${package})
  if(NOT held STREQUAL contents_${package})
    message(FATAL_ERROR "${package} holds\n  [${held}]\nnot\n  [${contents_${package}}]")
  endif()
endforeach()

# The tool depends on the package that holds the Leptonica library it was
# linked with, the one dpkg-shlibdeps finds.
set(tool ${root}/usr/bin/reverse-video)
run("readelf -d reverse-video" readelf -d ${tool})
if(NOT run_output MATCHES "Shared library: \\[(liblept[^]]*)\\]")
  message(FATAL_ERROR "reverse-video does not link Leptonica:\n${run_output}")
endif()
run("dpkg-query -S ${CMAKE_MATCH_1}" dpkg-query -S "*/${CMAKE_MATCH_1}")
string(REGEX MATCH "^[^:]+" leptonica_package "${run_output}")
require_dependency_on(${TOOL_PACKAGE} ${leptonica_package})

# The unpacked tool, with the unpacked library, on the bundled sample: the
# title banner, the sidebar and the table header.
run("ldd reverse-video" ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} ldd ${tool})
string(FIND "${run_output}" "libReverse.so.${major} => ${libdir}/libReverse.so.${major} " found)
if(found EQUAL -1)
  message(FATAL_ERROR "reverse-video does not load the unpacked library:\n${run_output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} ${tool} ${SAMPLE}
  RESULT_VARIABLE status OUTPUT_VARIABLE blocks ERROR_VARIABLE errors)
set(expected "20 20 980 110\n760 130 960 660\n40 210 700 270\n")
if(NOT status EQUAL 0 OR NOT blocks STREQUAL expected)
  message(FATAL_ERROR "reverse-video ${SAMPLE} exited with ${status} and printed\n"
                      "${blocks}${errors}instead of\n${expected}")
endif()
message(STATUS "reverse-video on the sample:\n${blocks}")

# The manual page, as man renders it.
run("man -l reverse-video.1.gz" ${CMAKE_COMMAND} -E env MANWIDTH=80 LC_ALL=C.UTF-8
    man -l ${root}/usr/share/man/man1/reverse-video.1.gz)
if(NOT run_output MATCHES "NAME\n +reverse-video")
  message(FATAL_ERROR "the manual page renders without a NAME section naming reverse-video:\n"
                      "${run_output}")
endif()

# The consumers against the unpacked libreverse-dev.
check_consumers(${root}/usr ${LIBDIR} ${WORK}/consumers)

# lintian: errors fail the test; the whole report is shown.
set(debs)
foreach(package IN LISTS packages)
  list(APPEND debs ${deb_${package}})
endforeach()
execute_process(COMMAND lintian --fail-on error ${debs}
  RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
message(STATUS "lintian:\n${report}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lintian failed (${status})")
endif()
