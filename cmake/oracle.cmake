# The OCI test double: a stand-in for Oracle's client library, for the tests only. It is
# laid out like an Oracle home (lib/libclntsh.so), so tests point ORACLE_HOME at it.
if(SHEETMERE_TESTS)
  add_library(oci_double SHARED ${CMAKE_SOURCE_DIR}/tests/fixtures/oci-double/OciDouble.cpp)
  target_include_directories(oci_double PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(oci_double PRIVATE PkgConfig::SQLITE3)
  set_target_properties(oci_double PROPERTIES
    OUTPUT_NAME clntsh
    CXX_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/oci-double/lib)
  # The test executables are defined after this file is read.
  function(sheetmere_oci_double_deps)
    foreach(t test_db test_engine test_automation test_session)
      if(TARGET ${t})
        add_dependencies(${t} oci_double)
      endif()
    endforeach()
  endfunction()
  cmake_language(DEFER CALL sheetmere_oci_double_deps)
endif()

# Reading through the Oracle provider against the double (bench/oracle_read_bench.cpp).
if(SHEETMERE_TESTS AND SHEETMERE_BENCH)
  add_executable(bench_oracle_read ${CMAKE_SOURCE_DIR}/bench/oracle_read_bench.cpp)
  target_link_libraries(bench_oracle_read PRIVATE sheetmere_core)
  target_compile_definitions(bench_oracle_read PRIVATE SHEETMERE_OCI_DOUBLE_HOME="${CMAKE_BINARY_DIR}/oci-double")
  add_dependencies(bench_oracle_read oci_double)
endif()
