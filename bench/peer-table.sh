#!/usr/bin/env bash
# Measures Sorvel beside the clipboard history most Linux users pick (CopyQ, from Debian, in its
# default configuration but for the history limit and the hot key) and prints one table with the
# ratio Sorvel ÷ peer, and Sorvel's own figures over 100,000 and 300,000 entries beside it.
#
#   bench/peer-table.sh BUILD
#
# Both programs hold the same generated history of 10,000 texts. Each measuring round runs one
# program in a private session of its own (tests/e2e/with-x-session.sh: Xvfb, openbox, a D-Bus
# session, a throw-away home) with trayer as its tray, and starts it once before the start that
# is measured; the rounds alternate between the two, so that a change in the machine's load
# falls on both. Timings are medians over the rounds.
# Nothing outside BUILD is written and nothing is left running.
#
# Settings (environment): PEER_ROUNDS (default 3), PEER_IDLE_SECONDS (the idle window, default 60).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
entries=10000

if [[ "${1:-}" != --inner ]]; then
    build=$(cd "${1:?usage: peer-table.sh BUILD}" && pwd)
    exe="$build/app/sorvel"
    gen="$build/bench/sorvel_history_gen"
    probe="$build/bench/sorvel_perf_probe"
    for file in "$exe" "$gen" "$probe"; do
        [[ -x "$file" ]] || { echo "peer-table: $file is not built" >&2; exit 1; }
    done
    for tool in copyq Xvfb openbox trayer dbus-run-session xwininfo; do
        command -v "$tool" >/dev/null || { echo "peer-table: $tool is missing (make bench-peer installs it)" >&2; exit 1; }
    done
    rounds=${PEER_ROUNDS:-3}
    work=$(mktemp -d "$build/peer-table.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/session"
    "$gen" --texts-only "$work/texts" "$work/h$entries/Tavrilo" "$entries"
    for size in 100000 300000; do
        "$gen" --texts-only "$work/texts-$size" "$work/h$size/Tavrilo" "$size"
    done
    : >"$work/results"

    session() { # session WHAT ROUND
        TMPDIR="$work/session" SORVEL_E2E_TIMEOUT=900 \
            "$here/../tests/e2e/with-x-session.sh" "$here/peer-table.sh" --inner "$1" "$2" "$exe" "$probe" "$work" \
            2>>"$work/session.log" || echo "peer-table: the $1 session of round $2 failed (see below)" >&2
    }
    echo "peer-table: loading the $entries texts into the peer" >&2
    session peer-load 0
    [[ -s "$work/peer-config/copyq.conf" ]] || { echo "peer-table: the peer's history could not be made:" >&2; cat "$work/session.log" >&2; exit 1; }
    for round in $(seq "$rounds"); do
        echo "peer-table: round $round of $rounds" >&2
        session sorvel "$round"
        session peer "$round"
    done
    for size in 100000 300000; do
        echo "peer-table: Sorvel over $size entries" >&2
        session "sorvel-$size" 1
    done
    grep -q . "$work/session.log" && { echo "peer-table: what the sessions said:" >&2; tail -40 "$work/session.log" >&2; }

    # figure FIGURE PROGRAM: the median of what the rounds recorded, or "-".
    figure() {
        awk -F= -v key="$2.$1" '$1 == key && $2 != "-" { print $2 }' "$work/results" | sort -n |
            awk '{ a[NR] = $1 } END { if (NR) print a[int((NR + 1) / 2)]; else print "-" }'
    }
    ratio() {
        awk -v a="$1" -v b="$2" 'BEGIN { if (a ~ /^[0-9.]+$/ && b ~ /^[0-9.]+$/ && b > 0) printf "%.2f", a / b; else if (a == 0 && b == 0) print "="; else print "-" }'
    }
    row() { printf '%-48s %10s %10s %7s %14s %14s\n' "$@"; }
    line() { # line FIGURE LABEL
        local s p
        s=$(figure "$1" sorvel)
        p=$(figure "$1" peer)
        row "$2" "$s" "$p" "$(ratio "$s" "$p")" "$(figure "$1" sorvel-100000)" "$(figure "$1" sorvel-300000)"
    }
    idle=${PEER_IDLE_SECONDS:-60}
    settle_after=5
    echo
    echo "== Sorvel beside the peer ($(copyq --version 2>/dev/null | head -1)), $entries texts, medians of $rounds rounds"
    row "figure" "Sorvel" "peer" "ratio" "Sorvel 100,000" "Sorvel 300,000"
    line startup_ms "start to tray icon (ms)"
    line ready_ms "start to ready: start-up work done (ms)"
    line copy_ms "copy to read by the program (ms)"
    line panel_first_ms "hot key to painted window, first (ms)"
    line panel_ms "hot key to painted window (ms)"
    line query_ms "typed query to settled list (ms)"
    line cpu "idle CPU over ${idle} s (% of one core)"
    line wakeups "  wake-ups per second"
    line wakeups_main "    of the main thread"
    line wakeups_other "    of the other threads"
    line processes "processes of the program, idle"
    line helpers "  services the bus started meanwhile"
    line rss_empty "resident memory, empty history (MiB)"
    line rss_idle "resident memory (RSS), idle (MiB)"
    line pss_idle "proportional memory (PSS), idle (MiB)"
    line distinct_idle "distinct resident memory, idle (MiB)"
    line anon_idle "anonymous memory, idle (MiB)"
    line rss_shown "resident memory, window shown (MiB)"
    line pss_shown "proportional memory, window shown (MiB)"
    line distinct_shown "distinct resident memory, window shown (MiB)"
    line anon_shown "anonymous memory, window shown (MiB)"
    echo "(ratio = Sorvel ÷ peer, below 1 is better for Sorvel; memory counts the program's processes"
    echo " together: the peer reads the clipboard in a second process; distinct memory counts each"
    echo " physical page once; wake-ups are the threads' context switches over an idle window that"
    echo " starts ${settle_after} s after the start, once start-up's one-time timers have run; services the bus"
    echo " started are the session bus's children (a portal and its back ends) once the program is idle;"
    echo " a typed query is timed from its last key; start to ready runs until"
    echo " the program's CPU time stops growing for 300 ms; copy to read is the time from taking the"
    echo " clipboard until the program has read the text; each program has its own Xvfb and openbox)"
    exit 0
fi

# --- inside one private session ------------------------------------------------------------------
what=$2
round=$3
exe=$4
probe=$5
work=$6
results="$work/results"
idle_seconds=${PEER_IDLE_SECONDS:-60}
tick=$(getconf CLK_TCK)
tray_pid=
probe_pid=
main_pid=

case "$what" in
    sorvel | sorvel-100000 | sorvel-300000) class=sorvel; program=("$exe") ;;
    peer | peer-load) class=copyq; program=("$(command -v copyq)") ;;
    *) echo "peer-table: unknown session $what" >&2; exit 2 ;;
esac
history=$entries
[[ "$what" == sorvel-?00000 ]] && history=${what#sorvel-}

say() { echo "peer-table ($what, round $round): $*" >&2; }
record() { echo "$what.$1=$2" >>"$results"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# The program and every process it started (the peer reads the clipboard in a child process).
tree() {
    local pid=$1 child
    echo "$pid"
    for child in $(pgrep -P "$pid" 2>/dev/null); do tree "$child"; done
}
cpu_ticks() {
    local total=0 pid
    for pid in $(tree "$main_pid"); do
        total=$((total + $(awk '{ print $14 + $15 }' "/proc/$pid/stat" 2>/dev/null || echo 0)))
    done
    echo "$total"
}
# Context switches per thread, "PID/TID COUNT" sorted; wake-ups are counted over the threads
# alive at both ends of the window, so a pool thread that ends in between takes nothing away.
switches() {
    local pid task
    for pid in $(tree "$main_pid"); do
        for task in /proc/"$pid"/task/*; do
            awk -v id="$pid/${task##*/}" '/^(non)?voluntary_ctxt_switches:/ { n += $2 } END { if (NR) print id, n + 0 }' "$task/status" 2>/dev/null
        done
    done | sort
}
# The session bus's daemon: a child of one of this script's ancestors (the session's script).
bus_daemon() {
    local pid=$$ child
    while [[ -n "$pid" && "$pid" != 1 ]]; do
        for child in $(pgrep -P "$pid" -x dbus-daemon 2>/dev/null); do echo "$child"; return; done
        pid=$(awk '{ print $4 }' "/proc/$pid/stat" 2>/dev/null)
    done
}
memory() { # memory SUFFIX: records rss, pss, distinct and anonymous memory in MiB
    local out
    out=$("$probe" memory $(tree "$main_pid"))
    read -r _ rss pss distinct anon <<<"$out"
    mib() { [[ "$1" =~ ^[0-9]+$ ]] && awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }' || echo -; }
    record "rss_$1" "$(mib "$rss")"
    [[ "$1" == empty ]] && return
    record "pss_$1" "$(mib "$pss")"
    record "distinct_$1" "$(mib "$distinct")"
    record "anon_$1" "$(mib "$anon")"
}

stop_program() {
    [[ -n "$main_pid" ]] && kill -TERM "$main_pid" 2>/dev/null || true
    [[ -n "$probe_pid" ]] && wait "$probe_pid" 2>/dev/null || true
    main_pid=
    probe_pid=
}
cleanup() {
    stop_program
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

# The history the program starts over: none, or the generated one.
place_history() {
    rm -rf "$XDG_DATA_HOME/Tavrilo" "$XDG_CONFIG_HOME/com.tavrilo.app.conf" "$XDG_CONFIG_HOME/copyq" "$XDG_DATA_HOME/copyq"
    mkdir -p "$XDG_CONFIG_HOME"
    if [[ "$class" == copyq ]]; then
        # The peer's configuration holds its history limit and the hot key; its items live there too.
        if [[ "$1" == full ]]; then
            cp -a "$work/peer-config" "$XDG_CONFIG_HOME/copyq"
        else
            mkdir -p "$XDG_CONFIG_HOME/copyq"
            cp "$work/peer-config/copyq-commands.ini" "$work/peer-config/copyq.conf" "$XDG_CONFIG_HOME/copyq/"
        fi
    elif [[ "$1" == full ]]; then
        cp -a "$work/h$history/Tavrilo" "$XDG_DATA_HOME/"
    fi
    sync
}

# Starts the program; sets main_pid and records the milliseconds to its tray icon and to ready.
start_program() {
    local out start last_ticks ticks last_change
    out="$work/probe.out.$$"
    : >"$out"
    start=$(now_ms)
    started_at=$start
    "$probe" --class "$class" startup "${program[@]}" >"$out" 2>>"$work/program.log" &
    probe_pid=$!
    for _ in $(seq 600); do
        grep -q '^startup_ms' "$out" && break
        kill -0 "$probe_pid" 2>/dev/null || break
        sleep 0.05
    done
    read -r _ startup_ms _ main_pid <"$out" || true
    if [[ -z "$main_pid" || "$startup_ms" == - ]]; then
        say "no tray icon"
        stop_program
        return 1
    fi
    # Ready: the CPU time of the program's processes has stopped growing for 300 ms.
    last_ticks=$(cpu_ticks)
    last_change=$(now_ms)
    while (($(now_ms) - last_change < 300 && $(now_ms) - start < 120000)); do
        sleep 0.01
        ticks=$(cpu_ticks)
        if [[ "$ticks" != "$last_ticks" ]]; then
            last_ticks=$ticks
            last_change=$(now_ms)
        fi
    done
    ready_ms=$((last_change - start))
}

# Waits (at most 60 s) until the program has been idle for a second.
settle() {
    local before after
    for _ in $(seq 60); do
        before=$(cpu_ticks)
        sleep 1
        after=$(cpu_ticks)
        ((after - before <= 1)) && return 0
    done
    say "did not settle within 60 s"
}

if [[ "$what" == peer-load ]]; then
    mkdir -p "$XDG_CONFIG_HOME/copyq"
    # The same hot key as Sorvel's default, bound to the peer's show/hide.
    cat >"$XDG_CONFIG_HOME/copyq/copyq-commands.ini" <<'EOF'
[Commands]
1\Command=copyq: toggle()
1\GlobalShortcut=meta+shift+v
1\IsGlobalShortcut=true
1\Name=Show/hide main window
size=1
EOF
    copyq >/dev/null 2>>"$work/program.log" &
    main_pid=$!
    for _ in $(seq 100); do copyq size >/dev/null 2>&1 && break; sleep 0.1; done
    copyq config maxitems "$entries" >/dev/null
    xargs -0 -s 100000 copyq add <"$work/texts"
    count=$(copyq size)
    [[ "$count" == "$entries" ]] || say "the peer holds $count texts, not $entries"
    copyq exit >/dev/null 2>&1 || true
    wait "$main_pid" 2>/dev/null || true
    main_pid=
    rm -f "$XDG_CONFIG_HOME/copyq/copyq.lock"
    cp -a "$XDG_CONFIG_HOME/copyq" "$work/peer-config"
    exit 0
fi

xdotool mousemove 400 200 2>/dev/null || true

# Memory without a history, in the first round only.
if [[ "$round" == 1 && "$what" != sorvel-?00000 ]]; then
    place_history empty
    if start_program; then
        settle
        memory empty
        stop_program
    fi
fi

# One start before the measured one, as every start but the very first finds the program's
# caches warm (Qt's compiled QML, the system's file cache) for both programs alike.
place_history full
if start_program; then
    stop_program
fi

place_history full
start_program || exit 1
record startup_ms "$startup_ms"
record ready_ms "$ready_ms"
settle
memory idle

if [[ "$round" == 1 ]]; then
    # Start-up's one-time timers (the tray check at 3 s) are not idleness.
    while (($(now_ms) - started_at < 5000)); do sleep 0.1; done
    settle
    say "idle for ${idle_seconds} s"
    before_ticks=$(cpu_ticks)
    switches >"$work/switches.before"
    sleep "$idle_seconds"
    after_ticks=$(cpu_ticks)
    switches >"$work/switches.after"
    record cpu "$(awk -v d=$((after_ticks - before_ticks)) -v t="$tick" -v s="$idle_seconds" 'BEGIN { printf "%.3f", d / t / s * 100 }')"
    join "$work/switches.before" "$work/switches.after" >"$work/switches.joined"
    record wakeups "$(awk -v s="$idle_seconds" '{ d += $3 - $2 } END { printf "%.1f", d / s }' "$work/switches.joined")"
    # The main thread's id is its process's.
    record wakeups_main "$(awk -v s="$idle_seconds" -v m="$main_pid/$main_pid" '$1 == m { d += $3 - $2 } END { printf "%.2f", d / s }' "$work/switches.joined")"
    record wakeups_other "$(awk -v s="$idle_seconds" -v m="$main_pid/$main_pid" '$1 != m { d += $3 - $2 } END { printf "%.2f", d / s }' "$work/switches.joined")"
    record processes "$(tree "$main_pid" | wc -l)"
    bus=$(bus_daemon)
    record helpers "$([[ -n "$bus" ]] && { tree "$bus" | tail -n +2 | wc -l; } || echo -)"
fi

for i in 1 2 3; do
    "$probe" copy "복사 측정 $round-$i $$" >"$work/copy.out" 2>>"$work/program.log" &&
        record copy_ms "$(awk '{ print $2 }' "$work/copy.out")" || say "the copy was not read"
    sleep 1
done
settle

if "$probe" --class "$class" panel 6 >"$work/panel.out" 2>>"$work/program.log"; then
    record panel_first_ms "$(awk 'NR == 1 { print $3 }' "$work/panel.out")"
    awk 'NR > 1 { print $3 }' "$work/panel.out" | while read -r ms; do record panel_ms "$ms"; done
else
    say "the hot key did not open the window"
fi
for query in meeting report; do
    if "$probe" --class "$class" query "$query" >"$work/query.out" 2>>"$work/program.log"; then
        record query_ms "$(awk '/^query_ms/ { print $2 }' "$work/query.out")"
    else
        say "the query could not be typed"
    fi
    sleep 0.5
done
settle
memory shown
stop_program
