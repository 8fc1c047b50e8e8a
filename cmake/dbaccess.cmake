# Benchmark of the access layer: reading rows as text through the layer against plain
# loops over the client libraries (bench/db_read_bench.cpp).
if(SHEETMERE_BENCH)
  add_executable(bench_db_read ${CMAKE_SOURCE_DIR}/bench/db_read_bench.cpp)
  target_link_libraries(bench_db_read PRIVATE sheetmere_core)
endif()
