# Run after a test program is built (cmake -P): lists its GoogleTest cases and
# writes CTEST_FILE, one CTest test per test suite of the program, named
# "<program>/<suite>" and run as "--gtest_filter=<suite>.*". A suite of more
# than CASES_PER_TEST cases is run in parts of that many, named
# "<program>/<suite>/<part>", so that no one process holds up the end of a
# parallel run.
#
# Variables: TEST_TARGET, TEST_EXECUTABLE, TEST_EMULATOR (may be empty),
# TEST_WORKING_DIR, TEST_LABELS (comma-separated), CASES_PER_TEST,
# DISCOVERY_TIMEOUT, CTEST_FILE.
cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND ${TEST_EMULATOR} "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT ${DISCOVERY_TIMEOUT}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
endif()

string(REPLACE "," ";" labels "${TEST_LABELS}")
string(REPLACE ";" "\\;" labels "${labels}")

# Names of suites and cases are identifiers with "/N" for parameters; a
# parameter's printed value follows a "#" and is dropped.
set(script "")
set(suite "")
set(cases "")

# Appends the tests of the suite read so far to script.
macro(flush_suite)
  list(LENGTH cases count)
  if(NOT suite STREQUAL "" AND count GREATER 0)
    set(parts 1)
    if(count GREATER CASES_PER_TEST)
      math(EXPR parts "(${count} + ${CASES_PER_TEST} - 1) / ${CASES_PER_TEST}")
    endif()
    foreach(part RANGE 1 ${parts})
      if(parts EQUAL 1)
        set(name "${TEST_TARGET}/${suite}")
        set(filter "${suite}.*")
        set(size ${count})
      else()
        set(name "${TEST_TARGET}/${suite}/${part}")
        math(EXPR first "(${part} - 1) * ${CASES_PER_TEST}")
        list(SUBLIST cases ${first} ${CASES_PER_TEST} chunk)
        list(TRANSFORM chunk PREPEND "${suite}.")
        list(JOIN chunk ":" filter)
        list(LENGTH chunk size)
      endif()
      # Skipped only when every case of the part skipped itself (no MariaDB
      # server, say): a part with a failed case fails.
      if(size EQUAL 1)
        set(skipped "\\[  SKIPPED \\] 1 test, listed below")
      else()
        set(skipped "\\[  SKIPPED \\] ${size} tests, listed below")
      endif()
      string(APPEND script
        "add_test([==[${name}]==] ${TEST_EMULATOR} [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES\n"
        "  WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]\n"
        "  ENVIRONMENT QT_QPA_PLATFORM=offscreen\n"
        "  LABELS [==[${labels}]==]\n"
        "  SKIP_REGULAR_EXPRESSION [==[${skipped}]==])\n")
    endforeach()
  endif()
endmacro()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line STREQUAL "" OR line MATCHES "^Running main\\(\\)")
    continue()
  endif()
  if(line MATCHES "^  +(.+)$")
    set(case "${CMAKE_MATCH_1}")
    # Cases marked DISABLED_ are not run, as GoogleTest does by default.
    if(NOT case MATCHES "^DISABLED_")
      list(APPEND cases "${case}")
    endif()
  elseif(line MATCHES "^(.+)\\.$")
    flush_suite()
    set(suite "${CMAKE_MATCH_1}")
    set(cases "")
    if(suite MATCHES "^DISABLED_")
      set(suite "")
    endif()
  endif()
endforeach()
flush_suite()

file(WRITE "${CTEST_FILE}" "${script}")
