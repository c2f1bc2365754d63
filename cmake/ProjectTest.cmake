# add_project_test(name SOURCES ... LIBS ... [LABELS ...]): one GoogleTest program,
# its cases discovered into CTest, run under Qt's offscreen platform so that
# widgets work without a display.
function(add_project_test name)
  cmake_parse_arguments(PT "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${PT_SOURCES})
  target_link_libraries(${name} PRIVATE project_options ${PT_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE LANDSUITE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # gtest_discover_tests flattens list values of PROPERTIES: escape the separators.
  string(REPLACE ";" "\\;" labels "${PT_LABELS}")
  gtest_discover_tests(${name}
    PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      LABELS "${labels}"
    DISCOVERY_TIMEOUT 60)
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
