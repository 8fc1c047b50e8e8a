#!/bin/sh
# Builds the .xls reader fuzz target with clang and runs it for a bounded time.
#   fuzz/run-xlsread.sh [seconds]   (default 600)
# Seeds: workbooks written by xlwt and by the program itself (tests), and their
# workbook streams alone. Crashes land in build-fuzz/artifacts-xls/.
set -eu
cd "$(dirname "$0")/.."
secs="${1:-600}"
[ $# -gt 0 ] && shift
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DSHEETMERE_FUZZ=ON -DSHEETMERE_TESTS=OFF -DSHEETMERE_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzz_xlsread -- -j2
corpus=build-fuzz/corpus-xls
mkdir -p "$corpus" build-fuzz/artifacts-xls
if [ -z "$(ls -A "$corpus")" ]; then
    /usr/bin/python3 fuzz/make-xls-seeds.py "$corpus" "$@"
fi
./build-fuzz/fuzz_xlsread "$corpus" -max_total_time="$secs" -timeout=20 -rss_limit_mb=2048 -max_len=262144 \
    -artifact_prefix=build-fuzz/artifacts-xls/ -print_final_stats=1
