#!/usr/bin/env bash
# Runs each fuzz target of the fuzz build for a bounded time, adding to its corpus in the tree the
# inputs that reach new code; the inputs already there are left as they are.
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
    # The kept corpus is read, never written: new inputs go to a folder of the run, and only
    # those that reach code the kept ones do not are added to it afterwards, so every kept input
    # stays as it is, tracked. Crashes land in the work folder; a found crash fails the run and
    # is kept for a look.
    mkdir -p "$work/new"
    if ! (cd "$work" && TMPDIR="$scratch" "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=1024 -print_final_stats=1 "$work/new" "$corpus"); then
        echo "fuzz: $name found a failure; its input is in $work" >&2
        rm -rf "$scratch"
        status=1
        continue
    fi
    before=$(ls "$corpus" | wc -l)
    (cd "$work" && TMPDIR="$scratch" "$exe" -merge=1 -timeout=10 "$corpus" "$work/new" >/dev/null 2>&1) ||
        echo "fuzz: $name could not merge its new inputs; the kept corpus is unchanged" >&2
    echo "   added $(($(ls "$corpus" | wc -l) - before)) input(s), kept $(ls "$corpus" | wc -l)"
    rm -rf "$work" "$scratch"
done
exit $status
