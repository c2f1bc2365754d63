# The map component's data side over the sample commune: opening and walking a
# layer, the overlap walk of two parcel files, and the same walk on GEOS alone.
if(TARGET landmap AND TARGET samples_gen)
  add_project_bench(bench_map_data SOURCES bench_map_data.cpp LIBS landmap samples_gen)
endif()
