# The commune conversion into the KORAD Access file and into the KORAD database
# on the MariaDB server, from the click on
# "Chuyển đổi" to the closing message, over a sample commune.
add_project_bench(bench_conversion SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_conversion.cpp
  LIBS landdesk_conversion landtesting samples_gen)
