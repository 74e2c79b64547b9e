# Lists the test suites of one GoogleTest program and writes a ctest file with
# one entry a suite ("Suite" runs --gtest_filter=Suite.*). Run by ctest before
# the tests, whenever the program is newer than its list.
#
#   cmake -D TEST_EXECUTABLE=... -D CTEST_FILE=... -D TEST_NAME=... -D SOURCE_DIR=...
#         -D TIMEOUT=... -P KrtTestSuites.cmake
#
# A suite whose program ends with exit code 77 (a case skipped, none failed:
# cmake/unit_test_main.cpp) is reported as skipped.
#
# One process a suite rather than one a test case: starting a sanitizer
# program costs a fifth of a second, which over thousands of small cases was
# a large part of the whole run.

function(write_entries content)
  file(WRITE "${CTEST_FILE}.new" "${content}")
  file(RENAME "${CTEST_FILE}.new" "${CTEST_FILE}")
endfunction()

# Unit tests run headless even where a display is at hand: no dialog waits
# for a user.
set(_env "KRT_SOURCE_DIR=${SOURCE_DIR};KRT_UI_HEADLESS=1")
if(NOT EXISTS "${TEST_EXECUTABLE}")
  write_entries("add_test([=[${TEST_NAME}_NOT_BUILT]=] [=[${TEST_NAME}_NOT_BUILT]=])\n")
  return()
endif()

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                TIMEOUT ${TIMEOUT}
                RESULT_VARIABLE _result
                OUTPUT_VARIABLE _listing
                ERROR_VARIABLE _errors)
if(NOT _result EQUAL 0)
  # The listing failed: one entry that runs it again, so that the failure and
  # its message are in the test report rather than lost at start-up.
  # The marker makes the next ctest list again: a listing that only timed out
  # on a loaded machine must not stay failed until the program is rebuilt.
  file(WRITE "${CTEST_FILE}.failed" "")
  write_entries("add_test([=[${TEST_NAME}_LISTING]=] [=[${TEST_EXECUTABLE}]=] --gtest_list_tests)\n"
                "set_tests_properties([=[${TEST_NAME}_LISTING]=] PROPERTIES ENVIRONMENT [=[${_env}]=])\n")
  return()
endif()
file(REMOVE "${CTEST_FILE}.failed")

string(REPLACE ";" "\\;" _listing "${_listing}")
string(REPLACE "\n" ";" _lines "${_listing}")
set(_content "")
foreach(_line IN LISTS _lines)
  # Suite lines start in the first column and end in a dot, perhaps followed
  # by a comment naming the type parameter; test lines are indented.
  if(_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(_suite "${CMAKE_MATCH_1}")
    string(APPEND _content
           "add_test([=[${_suite}]=] [=[${TEST_EXECUTABLE}]=] [=[--gtest_filter=${_suite}.*]=])\n"
           "set_tests_properties([=[${_suite}]=] PROPERTIES ENVIRONMENT [=[${_env}]=]\n"
           "                     SKIP_RETURN_CODE 77)\n")
  endif()
endforeach()
write_entries("${_content}")
