# Plotlens's main window: from the add-layer command on the sample commune to
# the first full frame with the scale field written, and a map tip lookup.
if(TARGET plotlens_viewer AND TARGET samples_gen)
  add_project_bench(bench_plotlens SOURCES bench_plotlens.cpp LIBS plotlens_viewer samples_gen)
endif()
