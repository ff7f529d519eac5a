#!/usr/bin/env bash
# Runs every benchmark binary of the build and prints its figures.
set -euo pipefail
build=$1
# The panel's benchmark runs once: its figures also go into the table below.
panel_bench="$build/bench/bench_PanelBench"
panel_csv="$build/bench/panel-bench.csv"
rm -f "$panel_csv"
if [[ -x "$panel_bench" ]]; then
    echo "== $(basename "$panel_bench")"
    "$panel_bench" --benchmark_counters_tabular=true --benchmark_out="$panel_csv" --benchmark_out_format=csv ||
        echo "bench: the panel benchmark failed" >&2
fi
# The whole program on private X servers: idle CPU, memory, start-up and the panel, as one table;
# before the other benchmarks, so that one of them that fails cannot keep it from being printed.
SORVEL_PANEL_BENCH_CSV="$panel_csv" "$(dirname "$0")/../bench/perf-table.sh" "$build"
# Screenshots of real programs for the recognition benchmark, made now on a private X server.
screens="$build/bench/real-screens"
rm -rf "$screens"
SORVEL_QT_WINDOW="$build/bench/sorvel_qt_window" "$(dirname "$0")/../bench/real-screens.sh" "$screens" >/dev/null ||
    echo "bench: the screenshots of real programs could not all be made" >&2
found=0
for exe in "$build"/bench/bench_*; do
    [[ -x "$exe" && -f "$exe" && "$exe" != "$panel_bench" ]] || continue
    found=1
    echo "== $(basename "$exe")"
    extra=()
    [[ $(basename "$exe") == bench_RecognitionBench ]] && extra=(--real="$screens")
    "$exe" --benchmark_counters_tabular=true "${extra[@]}"
done
[[ $found = 1 || -x "$panel_bench" ]] || echo "bench: no benchmarks are built yet"
