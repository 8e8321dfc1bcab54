# SPDX-License-Identifier: BSD-2-Clause
# Makes or stops the Wine prefix of one test run.
#   cmake -DACTION=init -DWINE=<wine64 loader> -DPREFIX=<dir> -P wine_prefix.cmake
#   cmake -DACTION=stop -DWINESERVER=<wineserver> -DPREFIX=<dir> -P wine_prefix.cmake
# init removes the prefix and initialises it anew, so that no state of an
# earlier run (or of the user's own ~/.wine) reaches the tests; stop ends
# that prefix's server, which would otherwise linger for a few seconds.
set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEDEBUG} "-all")
if(ACTION STREQUAL "init")
  file(REMOVE_RECURSE "${PREFIX}")
  execute_process(COMMAND "${WINE}" wineboot --init
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR NOT EXISTS "${PREFIX}/system.reg")
    message(FATAL_ERROR "wineboot failed (${result}) in ${PREFIX}:\n${output}")
  endif()
  message(STATUS "Wine prefix ready: ${PREFIX}")
elseif(ACTION STREQUAL "stop")
  if(EXISTS "${PREFIX}")
    execute_process(COMMAND "${WINESERVER}" -k RESULT_VARIABLE result)
  endif()
else()
  message(FATAL_ERROR "ACTION must be init or stop")
endif()
