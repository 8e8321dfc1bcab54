# SPDX-License-Identifier: BSD-2-Clause
# Installs a build of the library into a fresh prefix and builds and runs
# the consumer programs against it, first through the CMake package, then
# with the flags of pkg-config:
#   cmake -DBUILD_DIR=<library build> -DCONSUMER_DIR=<tests/consumer>
#         -DWORK=<scratch dir> -DC_COMPILER=... -DCXX_COMPILER=...
#         -DLIBDIR=<the build's CMAKE_INSTALL_LIBDIR>
#         [-DEXTRA_FILES=<the other installed files (the tool's), relative to the prefix>]
#         [-DC_FLAGS=... -DCXX_FLAGS=... -DLINK_FLAGS=...]
#         [-DTOOLCHAIN=<file> -DEMULATOR=<wine64> -DEMULATOR_ENV=<VAR=value;...>]
#         -P check_installed.cmake
# With TOOLCHAIN the consumers are cross-built and run through EMULATOR,
# with the installed bin/ on their DLL search path.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/consumers.cmake)

set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
run("install into ${prefix}" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The installed tree: the header, the library, the CMake package and
# reverse.pc, the EXTRA_FILES (the tool's when it is built), and nothing
# else (no test programs or test libraries).
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${prefix} ${prefix}/*)
if(TOOLCHAIN)
  set(library_files bin/Reverse.dll ${LIBDIR}/libReverse.dll.a)
  set(program_env "WINEPATH=${prefix}/bin")
else()
  set(library_files ${LIBDIR}/libReverse.so)
endif()
set(package_files
  include/reverse.h ${LIBDIR}/pkgconfig/reverse.pc
  ${LIBDIR}/cmake/Reverse/ReverseConfig.cmake ${LIBDIR}/cmake/Reverse/ReverseConfigVersion.cmake
  ${LIBDIR}/cmake/Reverse/ReverseTargets.cmake)
set(missing)
foreach(required ${library_files} ${package_files} ${EXTRA_FILES})
  if(NOT required IN_LIST installed)
    list(APPEND missing ${required})
  endif()
endforeach()
# Besides those: the versioned names of the shared library, and the
# per-configuration part of the CMake package.
set(unexpected)
foreach(file IN LISTS installed)
  get_filename_component(dir ${file} DIRECTORY)
  get_filename_component(name ${file} NAME)
  if(NOT file IN_LIST library_files AND NOT file IN_LIST package_files AND
     NOT file IN_LIST EXTRA_FILES AND
     NOT (NOT TOOLCHAIN AND dir STREQUAL LIBDIR AND name MATCHES "^libReverse\\.so(\\.[0-9]+)+$") AND
     NOT (dir STREQUAL "${LIBDIR}/cmake/Reverse" AND name MATCHES "^ReverseTargets-[a-z]+\\.cmake$"))
    list(APPEND unexpected ${file})
  endif()
endforeach()
if(missing OR unexpected)
  message(FATAL_ERROR "installed tree ${prefix}: missing [${missing}], unexpected [${unexpected}]")
endif()
message(STATUS "installed tree: ${installed}")

check_consumers(${prefix} ${LIBDIR} ${WORK})
