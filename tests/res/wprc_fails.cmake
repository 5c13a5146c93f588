# wprc_fails.cmake: run with cmake -P.  Runs WPRC on SCRIPT and fails unless
# it exits with a non-zero status and prints EXPECTED at the end of its
# message, writing no output file.
set(out "${CMAKE_CURRENT_BINARY_DIR}/wprc_fails.out.cpp")
file(REMOVE "${out}")
execute_process(COMMAND "${WPRC}" -o "${out}" "${SCRIPT}"
  RESULT_VARIABLE status ERROR_VARIABLE message OUTPUT_QUIET)
string(STRIP "${message}" message)
if(status EQUAL 0)
  message(FATAL_ERROR "wprc accepted ${SCRIPT}")
endif()
string(LENGTH "${EXPECTED}" want)
string(LENGTH "${message}" have)
if(have LESS want)
  message(FATAL_ERROR "wprc said '${message}', expected '${EXPECTED}'")
endif()
math(EXPR from "${have} - ${want}")
string(SUBSTRING "${message}" ${from} -1 tail)
if(NOT tail STREQUAL EXPECTED)
  message(FATAL_ERROR "wprc said '${message}', expected '${EXPECTED}'")
endif()
if(EXISTS "${out}")
  message(FATAL_ERROR "wprc wrote ${out} for a bad script")
endif()
