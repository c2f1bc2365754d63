# Landdesk's main window: from the open command on the sample commune to the
# first full frame of the map (offscreen).
if(TARGET landdesk_workspace AND TARGET samples_gen)
  add_project_bench(bench_landdesk SOURCES bench_landdesk.cpp LIBS landdesk_workspace samples_gen)
endif()
