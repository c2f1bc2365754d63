# The drawing side of the map component: renderers, classification and label
# placement (plain code in landmap), and the Qt library landmapwidgets with the
# map and legend widgets.
set(LANDMAP_STYLE_SOURCES
  value_map_renderer.cpp breaks_renderer.cpp class_breaks_renderer.cpp z_renderer.cpp
  label_anchor.cpp label_renderer.cpp label_placer.cpp)

function(landmap_draw_targets)
  add_project_test(map_style_tests
    SOURCES tests/renderer_test.cpp tests/label_test.cpp
    LIBS landmap
    LABELS map)
endfunction()
