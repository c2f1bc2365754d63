set(LANDSUITE_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TestSuites.cmake)
# Cases per CTest test at most: a longer suite is run in parts.
set(LANDSUITE_CASES_PER_TEST 8)

# add_project_test(name SOURCES ... LIBS ... [LABELS ...]): one GoogleTest program,
# run under Qt's offscreen platform so that widgets work without a display.
# After the build its cases are listed into CTest one test suite per process
# (cmake/TestSuites.cmake): loading Qt, GDAL and their hundred libraries costs
# a test process more than most cases take.
function(add_project_test name)
  cmake_parse_arguments(PT "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${PT_SOURCES})
  target_link_libraries(${name} PRIVATE project_options ${PT_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE LANDSUITE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

  get_property(emulator TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR)
  string(REPLACE ";" "," labels "${PT_LABELS}")
  set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    BYPRODUCTS ${tests_file}
    COMMAND ${CMAKE_COMMAND}
      -D TEST_TARGET=${name}
      -D TEST_EXECUTABLE=$<TARGET_FILE:${name}>
      -D TEST_EMULATOR=${emulator}
      -D TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}
      -D TEST_LABELS=${labels}
      -D CASES_PER_TEST=${LANDSUITE_CASES_PER_TEST}
      -D DISCOVERY_TIMEOUT=60
      -D CTEST_FILE=${tests_file}
      -P ${LANDSUITE_TEST_SUITES_SCRIPT}
    VERBATIM)
  file(WRITE ${include_file}
    "if(EXISTS \"${tests_file}\")\n"
    "  include(\"${tests_file}\")\n"
    "else()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# add_project_bench(name SOURCES ... LIBS ...): a Google Benchmark program built
# as build/bench/<name>; never run by the tests.
function(add_project_bench name)
  cmake_parse_arguments(PB "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${PB_SOURCES})
  target_link_libraries(${name} PRIVATE project_options ${PB_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()
