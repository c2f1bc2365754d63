# Data-access layer: single-row appends into SQLite and MariaDB, and the
# duplicate-parcel query over the .dbf of a sample commune.
add_project_bench(bench_db SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_db.cpp LIBS landdb landtesting samples_gen)
