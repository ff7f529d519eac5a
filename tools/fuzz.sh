#!/usr/bin/env bash
# Runs each fuzz target of the fuzz build for a bounded time, growing its corpus in the tree.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
for exe in "$build"/tests/fuzz/fuzz_*; do
    [[ -x "$exe" && -f "$exe" ]] || continue
    name=$(basename "$exe")
    corpus="$root/tests/fuzz/corpus/${name#fuzz_}"
    mkdir -p "$corpus"
    work=$(mktemp -d)
    # The targets' own files (databases, data folders) go to a memory file system where there is
    # one: SQLite syncs every write, which on a busy disk makes those targets several times slower.
    scratch=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
    echo "== $name for ${seconds}s (corpus $corpus)"
    # Crashes land in the work folder; a found crash fails the run and is kept for a look.
    if ! (cd "$work" && TMPDIR="$scratch" "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=1024 -print_final_stats=1 "$corpus"); then
        echo "fuzz: $name found a failure; its input is in $work" >&2
        rm -rf "$scratch"
        status=1
        continue
    fi
    # Keep only the inputs that add coverage, so the kept corpus stays small, and those kept under
    # a name of their own (a fault once found), whatever they add.
    mkdir -p "$work/min"
    if (cd "$work" && TMPDIR="$scratch" "$exe" -merge=1 -timeout=10 "$work/min" "$corpus" >/dev/null 2>&1); then
        for input in "$corpus"/*; do
            [[ $(basename "$input") =~ ^[0-9a-f]{40}$ ]] || cp "$input" "$work/min/"
        done
        rm -rf "$corpus" && mv "$work/min" "$corpus"
    fi
    rm -rf "$work" "$scratch"
    echo "   kept $(ls "$corpus" | wc -l) inputs"
done
exit $status
