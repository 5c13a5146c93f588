# CheckExports.cmake: run with cmake -P.  Fails unless the dynamic symbols
# that MODULE defines are exactly the names listed in EXPORTS, one a line:
# a module exports its definition file's names and nothing else.
execute_process(COMMAND "${NM}" -D --defined-only "${MODULE}"
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${MODULE}")
endif()

set(defined)
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] +([^ ]+)$")
    list(APPEND defined "${CMAKE_MATCH_1}")
  endif()
endforeach()

file(STRINGS "${EXPORTS}" wanted)
list(SORT defined)
list(SORT wanted)
if(NOT defined STREQUAL wanted)
  set(extra ${defined})
  if(wanted)
    list(REMOVE_ITEM extra ${wanted})
  endif()
  set(missing ${wanted})
  if(defined)
    list(REMOVE_ITEM missing ${defined})
  endif()
  message(FATAL_ERROR "${MODULE}: exports differ from the definition file\n"
                      "  exported but not defined there: ${extra}\n"
                      "  defined there but not exported: ${missing}")
endif()
message(STATUS "${MODULE}: exports ${defined}")
