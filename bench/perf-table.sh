#!/usr/bin/env bash
# Prints the performance table of the whole program: idle CPU and resident memory over large
# histories, start-up to the tray icon, the panel's hot-key-to-frame time and the per-keystroke
# search, each beside its goal.
#
#   bench/perf-table.sh BUILD
#
# The histories are generated into a temporary folder below BUILD; the program runs on private X
# servers (tests/e2e/with-x-session.sh: Xvfb, openbox, a D-Bus session, a throw-away home) with
# trayer as the tray host. Nothing is left running and nothing outside BUILD is written.
# PERF_IDLE_SECONDS shortens the idle-CPU window (default 60) for a quick look.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)

if [[ "${1:-}" != --inner ]]; then
    build=$(cd "${1:?usage: perf-table.sh BUILD}" && pwd)
    exe="$build/app/sorvel"
    gen="$build/bench/sorvel_history_gen"
    probe="$build/bench/sorvel_perf_probe"
    panel_bench="$build/bench/bench_PanelBench"
    silent="$build/tests/capture/sorvel_silent_owner"
    for file in "$exe" "$gen" "$probe"; do
        [[ -x "$file" ]] || { echo "perf-table: $file is not built; skipping the table" >&2; exit 0; }
    done
    for tool in Xvfb openbox trayer dbus-run-session xwininfo; do
        command -v "$tool" >/dev/null || { echo "perf-table: $tool is missing (make deps installs it)" >&2; exit 1; }
    done
    work=$(mktemp -d "$build/perf-table.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/session"
    for n in 10000 100000; do
        "$gen" "$work/h$n/Tavrilo" "$n"
    done
    : >"$work/results"
    # The panel's own benchmark measures the keystroke and the first frame in-process; make bench
    # has run it whole already and hands over its figures (SORVEL_PANEL_BENCH_CSV).
    panel_rows='^"?((keystroke|searchOnly|keystrokeToFrame)/100000|(showToFirstFrame|firstShowToFirstFrame)/10000)'
    panel_figures() {
        awk -F, -v rows="$panel_rows" '$1 ~ rows { gsub(/"/, "", $1); split($1, p, "/"); print "bench_" p[1] "_" p[2] "=" $3 " " $5 }'
    }
    if [[ -s "${SORVEL_PANEL_BENCH_CSV:-}" ]]; then
        panel_figures <"$SORVEL_PANEL_BENCH_CSV" >>"$work/results"
    elif [[ -x "$panel_bench" ]]; then
        "$panel_bench" --benchmark_format=csv \
            --benchmark_filter='(keystroke|searchOnly|keystrokeToFrame)/100000|(showToFirstFrame|firstShowToFirstFrame)/10000' \
            2>/dev/null | panel_figures >>"$work/results" || echo "perf-table: the panel benchmark failed" >&2
    fi
    TMPDIR="$work/session" SORVEL_E2E_TIMEOUT=900 \
        "$here/../tests/e2e/with-x-session.sh" "$here/perf-table.sh" --inner "$exe" "$probe" "$work" "$silent" 2>"$work/session.log" ||
        { echo "perf-table: the measuring session failed:" >&2; cat "$work/session.log" >&2; }

    declare -A r
    while IFS='=' read -r key value; do r[$key]=$value; done <"$work/results"
    v() { echo "${r[$1]:--}"; }
    # result and goal as numbers; ok when below the goal.
    verdict() {
        local value=$1 goal=$2
        [[ "$value" =~ ^[0-9.]+$ ]] || { echo "n/a"; return; }
        awk -v a="$value" -v b="$goal" 'BEGIN { print (a < b) ? "ok" : "OVER" }'
    }
    ms() { # "1.234 ms" → "1.2"
        local x=${1%% *}
        [[ "$x" =~ ^[0-9.]+$ ]] && awk -v a="$x" 'BEGIN { printf "%.1f", a }' || echo -
    }
    row() { printf '%-44s %9s %14s %-18s %s\n' "$@"; }
    idle=${PERF_IDLE_SECONDS:-60}
    echo
    echo "== Sorvel performance table"
    row "measure" "entries" "result" "goal" ""
    row "idle CPU over ${idle} s (% of one core)" 10,000 "$(v cpu_10000) %" "< 0.2 %" "$(verdict "$(v cpu_10000)" 0.2)"
    row "resident memory, idle" 10,000 "$(v rss_10000) MB" "< 60 MB" "$(verdict "$(v rss_10000)" 60)"
    row "resident memory, idle, empty history" 0 "$(v rss_0) MB" "" ""
    row "resident memory, idle" 100,000 "$(v rss_100000) MB" "< 200 MB" "$(verdict "$(v rss_100000)" 200)"
    row "resident memory after the panel was used" 100,000 "$(v rss_panel_100000) MB" "< 200 MB" "$(verdict "$(v rss_panel_100000)" 200)"
    row "  and after one more copy" 100,000 "$(v rss_copy_100000) MB" "< 200 MB" "$(verdict "$(v rss_copy_100000)" 200)"
    row "start-up to tray icon (median of 3)" 100,000 "$(v startup_100000) ms" "< 1000 ms" "$(verdict "$(v startup_100000)" 1000)"
    row "start-up to tray icon (median of 3)" 10,000 "$(v startup_10000) ms" "" ""
    row "hot key to panel frame, first opening" 100,000 "$(v panel_first_100000) ms" "" ""
    row "hot key to panel frame (median of 5)" 100,000 "$(v panel_100000) ms" "" ""
    row "  of which hot key to window mapped" 100,000 "$(v panel_mapped_100000) ms" "" ""
    row "hot key to panel frame, a copy being read" 100,000 "$(v panel_answering_100000) ms" "" ""
    row "  the same, its owner hung (median of 5)" 100,000 "$(v panel_hung_100000) ms" "= the row above" ""
    row "keystroke: search and columns" 100,000 "$(ms "$(v bench_keystroke_100000)") ms" "" ""
    row "keystroke: search alone" 100,000 "$(ms "$(v bench_searchOnly_100000)") ms" "" ""
    row "keystroke to next frame" 100,000 "$(ms "$(v bench_keystrokeToFrame_100000)") ms" "" ""
    row "show to first frame (in-process)" 10,000 "$(ms "$(v bench_showToFirstFrame_10000)") ms" "" ""
    row "first show to first frame (in-process)" 10,000 "$(ms "$(v bench_firstShowToFirstFrame_10000)") ms" "" ""
    echo "(the program runs on Xvfb with Qt Quick's software renderer, its default; resident memory is"
    echo " VmRSS, shared library pages included; hot-key figures are timed through the X server: the key"
    echo " sent with XTest until the panel window is mapped and then painted; keystroke and in-process"
    echo " frames come from bench_PanelBench on the offscreen platform)"
    exit 0
fi

# --- inside the private session ------------------------------------------------------------
exe=$2
probe=$3
work=$4
silent=${5:-}
results="$work/results"
idle_seconds=${PERF_IDLE_SECONDS:-60}
tick=$(getconf CLK_TCK)
tray_pid=
probe_pid=
sorvel_pid=

say() { echo "perf-table: $*" >&2; }
record() { echo "$1=$2" >>"$results"; }
median() { sort -n | awk '{ a[NR] = $1 } END { if (NR) print a[int((NR + 1) / 2)] }'; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
rss_mb() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

stop_sorvel() {
    [[ -n "$sorvel_pid" ]] && kill -TERM "$sorvel_pid" 2>/dev/null || true
    # The probe started the program and reaps it; its end means the program has gone.
    [[ -n "$probe_pid" ]] && wait "$probe_pid" 2>/dev/null || true
    sorvel_pid=
    probe_pid=
}
cleanup() {
    stop_sorvel
    [[ -n "$tray_pid" ]] && kill -TERM "$tray_pid" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT

export LANG=ko_KR.UTF-8
trayer --edge top --align right --widthtype request --height 28 --SetDockType true --SetPartialStrut true \
       --transparent false --expand true >/dev/null 2>&1 &
tray_pid=$!
for _ in $(seq 100); do
    LC_ALL=C.UTF-8 xwininfo -root -tree 2>/dev/null | grep -q '("panel" "trayer")' && break
    sleep 0.1
done

# Starts the program over a fresh copy of the history of n entries; sets sorvel_pid and
# startup_ms, the milliseconds to its tray icon.
start_sorvel() {
    local n=$1 out
    rm -rf "$XDG_DATA_HOME/Tavrilo" "$XDG_CONFIG_HOME/com.tavrilo.app.conf"
    [[ "$n" == 0 ]] || cp -a "$work/h$n/Tavrilo" "$XDG_DATA_HOME/"
    sync
    out="$work/probe.out"
    : >"$out"
    "$probe" startup "$exe" >"$out" 2>>"$work/sorvel.log" &
    probe_pid=$!
    for _ in $(seq 400); do
        grep -q '^startup_ms' "$out" && break
        kill -0 "$probe_pid" 2>/dev/null || break
        sleep 0.1
    done
    read -r _ startup_ms _ sorvel_pid <"$out" || true
    if [[ -z "$sorvel_pid" || "$startup_ms" == - ]]; then
        say "sorvel did not show its tray icon over $n entries"
        stop_sorvel
        return 1
    fi
}

# Waits (at most 60 s) until the program has been idle for a second: the search keys are built
# in the background after start-up.
settle() {
    local before after
    for _ in $(seq 60); do
        before=$(cpu_ticks "$sorvel_pid")
        sleep 1
        after=$(cpu_ticks "$sorvel_pid")
        (( after - before <= 1 )) && return 0
    done
    say "sorvel did not settle within 60 s"
}

for n in 100000 10000; do
    times=()
    for _ in 1 2 3; do
        start_sorvel "$n" || break
        times+=("$startup_ms")
        stop_sorvel
    done
    [[ ${#times[@]} -gt 0 ]] && record "startup_$n" "$(printf '%s\n' "${times[@]}" | median)"
done

say "idle CPU and memory over 10,000 entries (${idle_seconds} s)"
if start_sorvel 10000; then
    settle
    record rss_10000 "$(rss_mb "$sorvel_pid")"
    before=$(cpu_ticks "$sorvel_pid")
    sleep "$idle_seconds"
    after=$(cpu_ticks "$sorvel_pid")
    record cpu_10000 "$(awk -v d=$((after - before)) -v t="$tick" -v s="$idle_seconds" 'BEGIN { printf "%.3f", d / t / s * 100 }')"
    stop_sorvel
fi

say "memory without a history"
if start_sorvel 0; then
    settle
    record rss_0 "$(rss_mb "$sorvel_pid")"
    stop_sorvel
fi

say "memory and the panel over 100,000 entries"
if start_sorvel 100000; then
    settle
    record rss_100000 "$(rss_mb "$sorvel_pid")"
    xdotool mousemove 400 200 2>/dev/null || true
    if "$probe" panel 6 >"$work/panel.out" 2>>"$work/sorvel.log"; then
        record panel_first_100000 "$(awk 'NR == 1 { print $3 }' "$work/panel.out")"
        record panel_100000 "$(awk 'NR > 1 { print $3 }' "$work/panel.out" | median)"
        record panel_mapped_100000 "$(awk 'NR > 1 { print $2 }' "$work/panel.out" | median)"
    else
        say "the panel probe failed"
    fi
    settle
    record rss_panel_100000 "$(rss_mb "$sorvel_pid")"
    # Another program copies: the history, its duplicate index and the hidden panel move on.
    echo "복사한 글 $$" | xclip -selection clipboard -i 2>/dev/null || true
    sleep 2
    settle
    record rss_copy_100000 "$(rss_mb "$sorvel_pid")"
    # The hot key pressed while another program's copy is being read: from an owner that answers
    # (xclip), and from one that never does (a hung application), a fresh copy for each opening.
    for kind in answering hung; do
        [[ $kind == hung && ! -x "$silent" ]] && continue
        times=()
        for i in 1 2 3 4 5; do
            if [[ $kind == answering ]]; then
                echo "복사한 글 $i" | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
            else
                "$silent" >/dev/null &
            fi
            owner_pid=$!
            sleep 0.05
            if out=$("$probe" panel 1 2>>"$work/sorvel.log"); then
                times+=("$(awk '{ print $3 }' <<<"$out")")
            fi
            kill "$owner_pid" 2>/dev/null || true
            wait "$owner_pid" 2>/dev/null || true
            sleep 0.5
        done
        [[ ${#times[@]} -gt 0 ]] && record "panel_${kind}_100000" "$(printf '%s\n' "${times[@]}" | median)"
    done
    stop_sorvel
fi
