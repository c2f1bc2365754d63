# Landdesk's checks and export over the sample commune: the overlap check of
# the two parcel files, the database check and the KORAD export.
if(TARGET landdesk_workspace AND TARGET samples_gen)
  add_project_bench(bench_checks SOURCES bench_checks.cpp LIBS landdesk_workspace samples_gen)
endif()
