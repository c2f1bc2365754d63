# The drawing side of the map component: renderers, classification, label
# placement and the map window's arithmetic (plain code in landmap), and the Qt
# library landmapwidgets that paints them (the map and legend widgets).
set(LANDMAP_STYLE_SOURCES
  value_map_renderer.cpp breaks_renderer.cpp class_breaks_renderer.cpp z_renderer.cpp
  label_anchor.cpp label_renderer.cpp label_placer.cpp map_view.cpp)

function(landmap_draw_targets)
  find_package(Qt6 COMPONENTS Widgets Gui Core REQUIRED)
  project_library(landmapwidgets
    SOURCES layer_painter.cpp map.cpp map.h tracking_layer.h legend.cpp legend.h
    PUBLIC_LIBS landmap landui Qt6::Widgets Qt6::Gui Qt6::Core)
  set_target_properties(landmapwidgets PROPERTIES AUTOMOC ON)

  add_project_test(map_style_tests
    SOURCES tests/renderer_test.cpp tests/label_test.cpp tests/map_view_test.cpp
    LIBS landmap
    LABELS map)
  find_package(Qt6 COMPONENTS Test REQUIRED)
  add_project_test(map_widget_tests
    SOURCES tests/painter_test.cpp tests/map_widget_test.cpp tests/legend_test.cpp tests/map_extent_test.cpp tests/splined_label_test.cpp
    LIBS landmapwidgets landtesting Qt6::Test
    LABELS gui)
  add_project_test(map_sample_pictures
    SOURCES tests/sample_pictures_test.cpp
    LIBS landmapwidgets samples_gen landtesting
    LABELS gui)
endfunction()
