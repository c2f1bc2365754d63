# The overlays of shapes that are not parcels: a long line that crosses itself
# overlaid with a box (BM_TangledLineBox/N).
if(TARGET landmap)
  add_project_bench(bench_overlay SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_overlay.cpp LIBS landmap)
endif()
