#!/bin/sh
# Builds the .xlsx reader fuzz target with clang and runs it for a bounded time.
#   fuzz/run-xlsxread.sh [seconds]   (default 600)
# Seeds: workbooks written by openpyxl and LibreOffice, stored uncompressed so
# that mutations reach the XML. Crashes land in build-fuzz/artifacts/.
set -eu
cd "$(dirname "$0")/.."
secs="${1:-600}"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DSHEETMERE_FUZZ=ON -DSHEETMERE_TESTS=OFF -DSHEETMERE_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzz_xlsxread -- -j2
corpus=build-fuzz/corpus
mkdir -p "$corpus" build-fuzz/artifacts
if [ -z "$(ls -A "$corpus")" ]; then
    /usr/bin/python3 fuzz/make-xlsx-seeds.py "$corpus"
fi
./build-fuzz/fuzz_xlsxread "$corpus" -max_total_time="$secs" -timeout=20 -rss_limit_mb=2048 -max_len=262144 \
    -dict=fuzz/xlsx.dict -artifact_prefix=build-fuzz/artifacts/ -print_final_stats=1
