# The Telex engine and hook handling typed keystrokes, replay included, through the shared
# library's exports and the scripted window system.
if(TARGET tonekeys)
  add_project_bench(bench_tonekeys SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_tonekeys.cpp
    LIBS tonekeys tonekeys_scripted)
  set_target_properties(bench_tonekeys PROPERTIES ENABLE_EXPORTS ON)
endif()
