# Tidyline over a jittered street grid of N segments (BM_Tidyline/N).
if(TARGET tidyline_driver)
  add_project_bench(bench_tidyline SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_tidyline.cpp LIBS tidyline_driver)
endif()
