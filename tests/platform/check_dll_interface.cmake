# SPDX-License-Identifier: BSD-2-Clause
# Checks the interface of the Windows DLL from its PE headers:
#   cmake -DOBJDUMP=<x86_64-w64-mingw32-objdump> -DDLL=<Reverse.dll>
#         -P check_dll_interface.cmake
# The export table must name ReverseVideo and nothing else, and every DLL
# it imports must be part of Windows itself (KERNEL32 and the C run-time,
# msvcrt or the api-ms-win-crt-* sets), never a mingw run-time such as
# libstdc++-6.dll, libgcc_s_seh-1.dll or libwinpthread-1.dll.
execute_process(COMMAND "${OBJDUMP}" -p "${DLL}"
  RESULT_VARIABLE result OUTPUT_VARIABLE dump ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed (${result}): ${errors}")
endif()

# Exported names: the entries of the "[Ordinal/Name Pointer] Table", lines
# such as "	[   0] ReverseVideo", up to the first blank line.
string(REPLACE "\n" ";" lines "${dump}")
set(exports)
set(imports)
set(in_names FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(in_names TRUE)
  elseif(in_names AND line MATCHES "^[ \t]*\\[ *[0-9]+\\] +(.+)$")
    list(APPEND exports "${CMAKE_MATCH_1}")
  elseif(in_names)
    set(in_names FALSE)
  endif()
  if(line MATCHES "^[ \t]*DLL Name: *(.+)$")
    list(APPEND imports "${CMAKE_MATCH_1}")
  endif()
endforeach()

list(JOIN exports ", " export_list)
list(JOIN imports ", " import_list)
set(faults)
if(NOT exports STREQUAL "ReverseVideo")
  list(APPEND faults "exports are [${export_list}], expected exactly [ReverseVideo]")
endif()
if(NOT imports)
  list(APPEND faults "no imported DLL found in the dump")
endif()
foreach(import IN LISTS imports)
  string(TOLOWER "${import}" name)
  if(NOT name MATCHES "^(kernel32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\\.dll$")
    list(APPEND faults "imports ${import}, which is not a system DLL")
  endif()
endforeach()

if(faults)
  string(REPLACE ";" "\n  " report "${faults}")
  message(FATAL_ERROR "${DLL}:\n  ${report}")
endif()
message(STATUS "${DLL}: exports [${export_list}], imports [${import_list}]")
