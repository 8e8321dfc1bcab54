# SPDX-License-Identifier: BSD-2-Clause
# Included by the scripts that check an installed Reverse (an install
# tree, or the Debian packages unpacked into a scratch root): builds the
# consumer programs against it and runs them, first through the CMake
# package, then with the flags of pkg-config. The including script sets
# CONSUMER_DIR, C_COMPILER and CXX_COMPILER, and may set C_FLAGS,
# CXX_FLAGS, LINK_FLAGS, TOOLCHAIN, EMULATOR, EMULATOR_ENV and
# program_env (see check_installed.cmake).

# run(WHAT COMMAND...): runs the command, stops with its output if it
# fails, and leaves the output in run_output.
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

# check_consumers(PREFIX LIBDIR WORK): the Reverse installed in PREFIX,
# with its libraries, CMake package and reverse.pc under PREFIX/LIBDIR;
# the builds go into WORK.
function(check_consumers prefix libdir work)
  set(extension "")
  if(TOOLCHAIN)
    set(extension .exe)
  endif()

  # 1. CMake: find_package(Reverse CONFIG REQUIRED).
  set(cache_args
    -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
  if(TOOLCHAIN)
    list(APPEND cache_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_FIND_ROOT_PATH=${prefix})
  endif()
  run("configure the consumer" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${work}/cmake-build
      ${cache_args})
  file(STRINGS ${work}/cmake-build/CMakeCache.txt found_at REGEX "^Reverse_DIR:")
  if(NOT found_at STREQUAL "Reverse_DIR:PATH=${prefix}/${libdir}/cmake/Reverse")
    message(FATAL_ERROR "the consumer found another Reverse package: ${found_at}")
  endif()
  run("build the consumer" ${CMAKE_COMMAND} --build ${work}/cmake-build)
  foreach(program consume_c consume_cpp)
    run_program(${work}/cmake-build/${program}${extension})
  endforeach()

  # 2. pkg-config --cflags --libs reverse, and the C file compiled as C11.
  find_program(PKG_CONFIG NAMES pkg-config REQUIRED)
  set(ENV{PKG_CONFIG_PATH} ${prefix}/${libdir}/pkgconfig)
  run("pkg-config" ${PKG_CONFIG} --cflags --libs reverse)
  string(STRIP "${run_output}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  run("pkg-config libdir" ${PKG_CONFIG} --variable=libdir reverse)
  string(STRIP "${run_output}" pc_libdir)
  file(REAL_PATH "${pc_libdir}" pc_libdir)
  file(REAL_PATH "${prefix}/${libdir}" expected_libdir)
  if(NOT pc_libdir STREQUAL expected_libdir)
    message(FATAL_ERROR "reverse.pc names the library folder ${pc_libdir}, not ${expected_libdir}")
  endif()
  separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")
  separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
  if(TOOLCHAIN)
    # -static would make the linker skip the import library that -lReverse
    # names, so the mingw run-times are linked in one by one instead.
    set(link_flags -static-libgcc -static-libstdc++
      -Wl,-Bstatic,--whole-archive,-lwinpthread,--no-whole-archive,-Bdynamic)
  else()
    separate_arguments(link_flags UNIX_COMMAND "${LINK_FLAGS}")
    list(APPEND link_flags -Wl,-rpath,${pc_libdir})
  endif()
  run("compile consume.c with pkg-config" ${C_COMPILER} -std=c11 -pedantic-errors -Wall -Wextra -Werror ${c_flags}
      ${CONSUMER_DIR}/consume.c ${flags} ${link_flags} -o ${work}/pc_consume_c${extension})
  run("compile consume.cpp with pkg-config" ${CXX_COMPILER} -std=c++17 -Wall -Wextra -Werror ${cxx_flags}
      ${CONSUMER_DIR}/consume.cpp ${flags} ${link_flags} -o ${work}/pc_consume_cpp${extension})
  foreach(program pc_consume_c pc_consume_cpp)
    run_program(${work}/${program}${extension})
  endforeach()
endfunction()
