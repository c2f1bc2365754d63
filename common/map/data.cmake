# The data side of the map component: connections, datasets, layers, record
# sets, geometry and search. Included by CMakeLists.txt in this folder.
set(LANDMAP_DATA_SOURCES
  shape.cpp stored_ring.cpp planar.cpp shapefile_files.cpp shapefile_store.cpp dgn_store.cpp link_folder.cpp set_swap.cpp
  geo_dataset.cpp data_connection.cpp
  field.cpp recordset.cpp strings.cpp map_layer.cpp layers.cpp)

function(landmap_data_targets)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/map_data_test.cpp)
    add_project_test(map_data_tests
      SOURCES tests/map_data_test.cpp tests/edit_numbers_test.cpp tests/shapefile_reading_test.cpp tests/set_swap_test.cpp
              tests/planar_test.cpp tests/dgn_reading_test.cpp
      LIBS landmap samples_gen landtesting
      LABELS map)
  endif()
endfunction()
