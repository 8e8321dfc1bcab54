# SPDX-License-Identifier: BSD-2-Clause
# Installs a build of the library into a fresh prefix and builds and runs
# the consumer programs against it, first through the CMake package, then
# with the flags of pkg-config:
#   cmake -DBUILD_DIR=<library build> -DCONSUMER_DIR=<tests/consumer>
#         -DWORK=<scratch dir> -DC_COMPILER=... -DCXX_COMPILER=...
#         [-DC_FLAGS=... -DCXX_FLAGS=... -DLINK_FLAGS=...]
#         [-DTOOLCHAIN=<file> -DEMULATOR=<wine64> -DEMULATOR_ENV=<VAR=value;...>]
#         -P check_installed.cmake
# With TOOLCHAIN the consumers are cross-built and run through EMULATOR,
# with the installed bin/ on their DLL search path.
cmake_minimum_required(VERSION 3.25)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result
    OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${ARGN}\n${output}")
  endif()
  message(STATUS "${what}: ok")
  set(run_output "${output}" PARENT_SCOPE)
endfunction()

function(run_program program)
  if(EMULATOR)
    run("run ${program}" ${CMAKE_COMMAND} -E env ${EMULATOR_ENV} ${program_env}
        ${EMULATOR} ${program})
  else()
    run("run ${program}" ${program})
  endif()
  message(STATUS "  ${run_output}")
endfunction()

set(EXTENSION "")
if(TOOLCHAIN)
  set(EXTENSION .exe)
endif()
set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
run("install into ${prefix}" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The installed tree: the header, the library, the CMake package and
# reverse.pc, and nothing else (no test programs or test libraries).
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${prefix} ${prefix}/*)
if(TOOLCHAIN)
  set(library_files bin/Reverse.dll lib/libReverse.dll.a)
  set(library_pattern "^(bin/Reverse\\.dll|lib/libReverse\\.dll\\.a)$")
  set(program_env "WINEPATH=${prefix}/bin")
else()
  set(library_files lib/libReverse.so)
  set(library_pattern "^lib/libReverse\\.so(\\.[0-9]+)*$")
endif()
set(missing)
foreach(required include/reverse.h ${library_files}
    lib/cmake/Reverse/ReverseConfig.cmake lib/cmake/Reverse/ReverseConfigVersion.cmake
    lib/cmake/Reverse/ReverseTargets.cmake lib/pkgconfig/reverse.pc)
  if(NOT required IN_LIST installed)
    list(APPEND missing ${required})
  endif()
endforeach()
set(unexpected)
foreach(file IN LISTS installed)
  if(NOT file MATCHES "${library_pattern}" AND
     NOT file MATCHES "^(include/reverse\\.h|lib/pkgconfig/reverse\\.pc|lib/cmake/Reverse/Reverse(Config|ConfigVersion|Targets|Targets-[a-z]+)\\.cmake)$")
    list(APPEND unexpected ${file})
  endif()
endforeach()
if(missing OR unexpected)
  message(FATAL_ERROR "installed tree ${prefix}: missing [${missing}], unexpected [${unexpected}]")
endif()
message(STATUS "installed tree: ${installed}")

# 1. CMake: find_package(Reverse CONFIG REQUIRED).
set(cache_args
  -DCMAKE_PREFIX_PATH=${prefix}
  -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
if(TOOLCHAIN)
  list(APPEND cache_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_FIND_ROOT_PATH=${prefix})
endif()
run("configure the consumer" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK}/cmake-build
    ${cache_args})
file(STRINGS ${WORK}/cmake-build/CMakeCache.txt found_at REGEX "^Reverse_DIR:")
if(NOT found_at STREQUAL "Reverse_DIR:PATH=${prefix}/lib/cmake/Reverse")
  message(FATAL_ERROR "the consumer found another Reverse package: ${found_at}")
endif()
run("build the consumer" ${CMAKE_COMMAND} --build ${WORK}/cmake-build)
foreach(program consume_c consume_cpp)
  run_program(${WORK}/cmake-build/${program}${EXTENSION})
endforeach()

# 2. pkg-config --cflags --libs reverse, and the C file compiled as C11.
find_program(PKG_CONFIG NAMES pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run("pkg-config" ${PKG_CONFIG} --cflags --libs reverse)
string(STRIP "${run_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run("pkg-config libdir" ${PKG_CONFIG} --variable=libdir reverse)
string(STRIP "${run_output}" libdir)
separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
if(TOOLCHAIN)
  # -static would make the linker skip the import library that -lReverse
  # names, so the mingw run-times are linked in one by one instead.
  set(link_flags -static-libgcc -static-libstdc++
    -Wl,-Bstatic,--whole-archive,-lwinpthread,--no-whole-archive,-Bdynamic)
else()
  separate_arguments(link_flags UNIX_COMMAND "${LINK_FLAGS}")
  list(APPEND link_flags -Wl,-rpath,${libdir})
endif()
run("compile consume.c with pkg-config" ${C_COMPILER} -std=c11 -pedantic-errors -Wall -Wextra -Werror ${c_flags}
    ${CONSUMER_DIR}/consume.c ${flags} ${link_flags} -o ${WORK}/pc_consume_c${EXTENSION})
run("compile consume.cpp with pkg-config" ${CXX_COMPILER} -std=c++17 -Wall -Wextra -Werror ${cxx_flags}
    ${CONSUMER_DIR}/consume.cpp ${flags} ${link_flags} -o ${WORK}/pc_consume_cpp${EXTENSION})
foreach(program pc_consume_c pc_consume_cpp)
  run_program(${WORK}/${program}${EXTENSION})
endforeach()
