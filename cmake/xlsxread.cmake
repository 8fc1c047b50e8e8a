# Fuzzing the .xlsx reader (libFuzzer, clang only). Not part of the normal
# build or of CI's test run; fuzz/run-xlsxread.sh builds and runs it:
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
#         -DSHEETMERE_FUZZ=ON -DSHEETMERE_TESTS=OFF -DSHEETMERE_BENCH=OFF
option(SHEETMERE_FUZZ "Build the fuzz targets (clang)" OFF)
if(SHEETMERE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SHEETMERE_FUZZ needs clang (libFuzzer)")
  endif()
  # Coverage and sanitizers for the code under test; the check sums of zip
  # entries are not verified in this mode, so mutations reach the XML.
  target_compile_options(sheetmere_core PUBLIC -fsanitize=fuzzer-no-link,address,undefined -g
                         -DFUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
  target_link_options(sheetmere_core PUBLIC -fsanitize=address,undefined)
  add_executable(fuzz_xlsxread ${CMAKE_SOURCE_DIR}/fuzz/XLSReadXLSX_fuzz.cpp)
  target_link_libraries(fuzz_xlsxread PRIVATE sheetmere_core)
  target_link_options(fuzz_xlsxread PRIVATE -fsanitize=fuzzer)
endif()

# Reading and rewriting a 1,000,000-row sheet against writing it fresh.
if(SHEETMERE_BENCH)
  add_executable(xlsx_reread_bench ${CMAKE_SOURCE_DIR}/bench/xlsx_reread_bench.cpp)
  target_link_libraries(xlsx_reread_bench PRIVATE sheetmere_core)
endif()
