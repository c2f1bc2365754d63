# The parcel batch tools over the sample commune, each beside a floor: the same
# spatial work on GEOS alone plus one write of the same files with OGR.
if(TARGET housetag_tool AND TARGET parcelclash_tool AND TARGET plotclash_tool AND TARGET samples_gen)
  add_project_bench(bench_tools SOURCES bench_tools.cpp LIBS housetag_tool parcelclash_tool plotclash_tool samples_gen)
endif()
