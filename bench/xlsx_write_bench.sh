#!/bin/bash
# Wall time and peak memory of writing the benchmark table as .xlsx: our writer
# and libxlsxwriter (constant-memory and default modes), and the ratios.
# Usage: bench/xlsx_write_bench.sh [ROWS] [BUILD_DIR]   (default 1000000 rows, build)
set -euo pipefail
rows=${1:-1000000}
build=${2:-build}
out=$(mktemp -d /tmp/xlsx-bench.XXXXXX)
trap 'rm -rf "$out"' EXIT

run() {  # name, command...
    local name=$1; shift
    local t0 t1
    t0=$(date +%s.%N)
    /usr/bin/time -f "%M" -o "$out/$name.rss" "$@" > "$out/$name.log"
    t1=$(date +%s.%N)
    local wall rss size
    wall=$(echo "$t1 - $t0" | bc -l)
    rss=$(cat "$out/$name.rss")
    size=$(stat -c %s "$out/$name.xlsx")
    printf "%-28s %8.2f s %9.1f MB  file %7.1f MB   %s\n" "$name" "$wall" "$(echo "$rss / 1024" | bc -l)" \
        "$(echo "$size / 1048576" | bc -l)" "$(tr '\n' ' ' < "$out/$name.log")"
    eval "wall_$name=$wall; rss_$name=$rss"
}

echo "rows: $rows x 10 columns"
run ours "$build/xlsx_write_bench" --rows "$rows" --out "$out/ours.xlsx"
run lxw_constant "$build/xlsx_write_bench_lxw" --rows "$rows" --out "$out/lxw_constant.xlsx" --constant-memory
run lxw_default "$build/xlsx_write_bench_lxw" --rows "$rows" --out "$out/lxw_default.xlsx"
printf "time ratio ours/constant-memory %.2f, ours/default %.2f\n" \
    "$(echo "$wall_ours / $wall_lxw_constant" | bc -l)" "$(echo "$wall_ours / $wall_lxw_default" | bc -l)"
printf "peak memory ratio ours/constant-memory %.2f, ours/default %.2f; ours %.1f bytes per cell\n" \
    "$(echo "$rss_ours / $rss_lxw_constant" | bc -l)" "$(echo "$rss_ours / $rss_lxw_default" | bc -l)" \
    "$(echo "$rss_ours * 1024 / ($rows * 10)" | bc -l)"
