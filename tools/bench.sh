#!/usr/bin/env bash
# Runs every benchmark binary of the build and prints its figures.
set -euo pipefail
build=$1
# The whole program on private X servers: idle CPU, memory, start-up and the panel, as one table;
# first, so that a benchmark binary that fails below cannot keep it from being printed.
"$(dirname "$0")/../bench/perf-table.sh" "$build"
found=0
for exe in "$build"/bench/bench_*; do
    [[ -x "$exe" && -f "$exe" ]] || continue
    found=1
    echo "== $(basename "$exe")"
    "$exe" --benchmark_counters_tabular=true
done
[[ $found = 1 ]] || echo "bench: no benchmarks are built yet"
