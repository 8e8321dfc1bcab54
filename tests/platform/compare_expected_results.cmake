# SPDX-License-Identifier: BSD-2-Clause
# Writes the page set's expected results with the native build and
# compares them with the kept file:
#   cmake -DWRITER=<write_expected_results> -DKEPT=<kept file>
#         -DFRESH=<file to write> -P compare_expected_results.cmake
execute_process(COMMAND "${WRITER}" "${FRESH}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${WRITER} failed (${result})")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${KEPT}" "${FRESH}"
  RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${KEPT} is out of date: the native build now gives "
    "${FRESH}. If the page set changed on purpose, copy that file over the "
    "kept one; if the library's results changed, that is a fault.")
endif()
message(STATUS "${KEPT} matches the native build")
