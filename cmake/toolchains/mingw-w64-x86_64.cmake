# SPDX-License-Identifier: BSD-2-Clause
# Cross build for 64-bit Windows with Debian's mingw-w64 toolchain
# (g++-mingw-w64-x86-64). The posix-thread variants of the compilers are
# used because the test programs need std::thread and std::mutex, which the
# win32-thread variant lacks; the library itself links its run-times
# statically, so the variant leaves no mark on what Reverse.dll imports.
#
# When Wine's 64-bit loader is installed it becomes the emulator through
# which CTest runs the cross-built test programs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(REVERSE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${REVERSE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${REVERSE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${REVERSE_MINGW_TRIPLE}-windres)

# Libraries, headers and packages come from the target's tree only; a
# project may add roots of its own (such as an installed Reverse for
# Windows) with -DCMAKE_FIND_ROOT_PATH=...
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${REVERSE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(REVERSE_WINE64 NAMES wine64
  PATHS /usr/lib/wine /usr/lib64/wine /usr/libexec/wine
  NO_DEFAULT_PATH)
find_program(REVERSE_WINE64 NAMES wine64)
if(REVERSE_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${REVERSE_WINE64})
endif()
