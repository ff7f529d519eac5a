#!/usr/bin/env bash
# Runs every benchmark binary of the build and prints its figures.
set -euo pipefail
build=$1
found=0
for exe in "$build"/bench/bench_*; do
    [[ -x "$exe" && -f "$exe" ]] || continue
    found=1
    echo "== $(basename "$exe")"
    "$exe" --benchmark_counters_tabular=true
done
[[ $found = 1 ]] || echo "bench: no benchmarks are built yet"
# The whole program on private X servers: idle CPU, memory, start-up and the panel, as one table.
"$(dirname "$0")/../bench/perf-table.sh" "$build"
