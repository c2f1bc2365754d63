# GEOS's repair of invalid polygons against the places where their rings meet,
# and where the map component's bound on it sits (BM_Repair*).
if(TARGET landmap AND TARGET landtesting)
  add_project_bench(bench_repair SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_repair.cpp LIBS landmap landtesting)
endif()
