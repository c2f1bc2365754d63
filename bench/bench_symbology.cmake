# The layer properties dialog over the sample commune: the unique-values build
# of KH2003 and the class-breaks build over DIENTICH (offscreen).
if(TARGET landsymbology AND TARGET samples_gen)
  add_project_bench(bench_symbology SOURCES bench_symbology.cpp LIBS landsymbology samples_gen)
endif()
