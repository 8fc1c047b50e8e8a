# The reference exporter of the export benchmark (bench/run-export), on libxlsxwriter.
if(SHEETMERE_BENCH)
  pkg_check_modules(XLSXWRITER IMPORTED_TARGET xlsxwriter)
  if(XLSXWRITER_FOUND)
    add_executable(xlsxwriter_export ${CMAKE_SOURCE_DIR}/bench/xlsxwriter_export.c)
    target_link_libraries(xlsxwriter_export PRIVATE PkgConfig::XLSXWRITER PkgConfig::SQLITE3)
  endif()
endif()
