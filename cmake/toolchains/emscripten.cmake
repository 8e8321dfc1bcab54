# SPDX-License-Identifier: BSD-2-Clause
# WebAssembly build with Emscripten (Debian: emscripten). This file finds
# Emscripten's own CMake platform file through em-config on PATH (or the
# EMSCRIPTEN environment variable, a folder holding emcc) and hands over
# to it. That file makes executables `.js` programs and sets Node as the
# emulator through which CTest runs them; the project's tests need Node 18
# or later. Set EMSCRIPTEN_ROOT_PATH to use another Emscripten.
if(NOT EMSCRIPTEN_ROOT_PATH)
  if(DEFINED ENV{EMSCRIPTEN})
    set(EMSCRIPTEN_ROOT_PATH "$ENV{EMSCRIPTEN}")
  else()
    find_program(REVERSE_EM_CONFIG NAMES em-config)
    if(NOT REVERSE_EM_CONFIG)
      message(FATAL_ERROR "em-config not found: install Emscripten "
                          "(scripts/install-deps wasm) or set EMSCRIPTEN")
    endif()
    execute_process(COMMAND ${REVERSE_EM_CONFIG} EMSCRIPTEN_ROOT
      OUTPUT_VARIABLE EMSCRIPTEN_ROOT_PATH OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE em_config_result)
    if(NOT em_config_result EQUAL 0 OR NOT EMSCRIPTEN_ROOT_PATH)
      message(FATAL_ERROR "em-config EMSCRIPTEN_ROOT failed")
    endif()
  endif()
  set(EMSCRIPTEN_ROOT_PATH "${EMSCRIPTEN_ROOT_PATH}" CACHE PATH "Emscripten's folder")
endif()
include(${EMSCRIPTEN_ROOT_PATH}/cmake/Modules/Platform/Emscripten.cmake)

# Debian's Emscripten runs JavaScript tools of its own at link time
# (the optimiser needs the package acorn) and finds their packages in
# /usr/share/nodejs, where Debian's Node looks. A Node from elsewhere (as
# from a vendor's archive) does not look there, so every link runs with
# that folder on NODE_PATH when Node cannot find acorn by itself.
find_program(REVERSE_NODE NAMES node nodejs)
if(REVERSE_NODE AND EXISTS /usr/share/nodejs/acorn)
  execute_process(COMMAND ${REVERSE_NODE} -e "require('acorn')"
    RESULT_VARIABLE node_finds_acorn OUTPUT_QUIET ERROR_QUIET)
  if(NOT node_finds_acorn EQUAL 0)
    foreach(lang C CXX)
      set(CMAKE_${lang}_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
    endforeach()
  endif()
endif()
