#!/bin/bash
# with-x-session.sh COMMAND [ARG…]
#
# Runs COMMAND inside a private desktop session and answers COMMAND's exit status, or 77 when
# the window manager asked for is not installed:
#   - its own Xvfb on a free display number (chosen by the server, -displayfd), DISPLAY set;
#   - a private D-Bus session bus, DBUS_SESSION_BUS_ADDRESS set (the window manager has it too);
#   - a window manager (openbox unless SORVEL_E2E_WM names another), started and ready before
#     COMMAND runs;
#   - a temporary HOME with XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME below it, a private
#     XDG_RUNTIME_DIR (mode 0700) and TMPDIR, all inside one temporary folder;
#   - QT_QPA_PLATFORM=xcb and a UTF-8 LC_CTYPE (xdotool types non-ASCII text only then).
# The temporary folder is exported as SORVEL_E2E_ROOT, the window manager's name as
# SORVEL_E2E_WM and its process id as SORVEL_E2E_WM_PID. Whatever happens (success, failure,
# a signal, the time limit), the bus, the window manager and the server are stopped and the
# temporary folder is removed before the script returns.
#
# Settings (environment):
#   SORVEL_E2E_TIMEOUT  seconds COMMAND may run before it is stopped (default 120)
#   SORVEL_E2E_SCREEN   the screen geometry (default 1280x800x24)
#   SORVEL_E2E_KEEP     1: keep the temporary folder (for looking at screenshots or logs)
#   SORVEL_E2E_WM       the window manager, at its default settings unless said here:
#                         openbox (default)
#                         kwin     kwin_x11, focus-stealing prevention High
#                         mutter   mutter in X11 mode (it composites)
#                         i3       with i3bar, its first-run wizard left out of the configuration
#                         xfwm4, marco, fluxbox
#
# Example: tests/e2e/with-x-session.sh ./desktop_e2e_tests --gtest_filter='Pasteboard*'
# From CMake, use sorvel_add_e2e_test() of tests/e2e/E2E.cmake.
set -u

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARG…]" >&2
    exit 2
fi

timeout_seconds=${SORVEL_E2E_TIMEOUT:-120}
screen=${SORVEL_E2E_SCREEN:-1280x800x24}

root=$(mktemp -d "${TMPDIR:-/tmp}/sorvel-e2e.XXXXXX") || exit 1
chmod 700 "$root"
xvfb_pid=
wm_pid=
bus_pid=
run_pid=
watchdog_pid=

stop_pid() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null || return 0
    for _ in $(seq 30); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
}

stop_group() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null # timeout passes it on to its group
    for _ in $(seq 30); do
        kill -0 -- "-$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL -- "-$pid" 2>/dev/null
}

cleanup() {
    trap - EXIT INT TERM HUP
    stop_group "$run_pid"
    stop_pid "$wm_pid"
    stop_pid "$bus_pid"
    stop_pid "$xvfb_pid"
    [ -n "$watchdog_pid" ] && kill -KILL "$watchdog_pid" 2>/dev/null
    wait 2>/dev/null
    if [ "${SORVEL_E2E_KEEP:-0}" = 1 ]; then
        echo "with-x-session: kept $root" >&2
    else
        rm -rf "$root"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

mkdir -p "$root/home/.config" "$root/home/.local/share" "$root/home/.cache" "$root/tmp" "$root/runtime"
chmod 700 "$root/runtime"

# The server writes its display number to the descriptor once it accepts connections.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$root/display" >"$root/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do
    [ -s "$root/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
done
display=$(tr -d '[:space:]' <"$root/display")
if [ -z "$display" ]; then
    echo "with-x-session: Xvfb did not start" >&2
    cat "$root/xvfb.log" >&2
    exit 1
fi

export DISPLAY=":$display"
export HOME="$root/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$root/runtime"
export TMPDIR="$root/tmp"
export SORVEL_E2E_ROOT="$root"
export QT_QPA_PLATFORM=xcb
# Nautilus's media property page starts GStreamer, which with an empty cache first loads every
# installed plugin: on a busy machine that keeps a folder "Loading..." for longer than a test
# waits for it. No test plays media, so the session has no plugins to load.
export GST_PLUGIN_SYSTEM_PATH_1_0="$root/gstreamer-plugins"
mkdir -p "$GST_PLUGIN_SYSTEM_PATH_1_0"
unset WAYLAND_DISPLAY SESSION_MANAGER XAUTHORITY DBUS_SESSION_BUS_ADDRESS
# Not judged by LANG: the tests name ko_KR.UTF-8 there, which is often not built, and a
# character locale that does not exist falls back to ASCII.
case "${LC_ALL:-${LC_CTYPE:-}}" in
    *UTF-8* | *utf8*) ;;
    *) export LC_CTYPE=C.UTF-8 ;;
esac

# The bus first: kwin and mutter want one. Its own messages (activations, the fd-limit note
# when run as root) go to a log in the temporary folder, not into the test's output.
dbus-daemon --session --nofork --nopidfile --print-address=4 4>"$root/bus" 2>>"$root/dbus.log" &
bus_pid=$!
for _ in $(seq 200); do
    [ -s "$root/bus" ] && break
    kill -0 "$bus_pid" 2>/dev/null || break
    sleep 0.05
done
if [ ! -s "$root/bus" ]; then
    echo "with-x-session: the session bus did not start" >&2
    cat "$root/dbus.log" >&2
    exit 1
fi
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$root/bus")
export DBUS_SESSION_BUS_ADDRESS

wm=${SORVEL_E2E_WM:-openbox}
wm_command=()
case "$wm" in
    openbox) wm_command=(openbox --sm-disable) ;;
    kwin)
        # The strictest level that still lets the user's own choices through: a window that
        # merely asks for the keyboard stays behind the one the user works in.
        printf '[Windows]\nFocusStealingPreventionLevel=3\n' >"$XDG_CONFIG_HOME/kwinrc"
        wm_command=(kwin_x11) ;;
    mutter) wm_command=(mutter --x11 --sm-disable) ;;
    i3)
        # The packaged configuration, without the wizard that asks the first-time user questions
        # in a window of its own.
        grep -v 'i3-config-wizard' /etc/i3/config >"$root/i3.config"
        wm_command=(i3 -c "$root/i3.config") ;;
    xfwm4) wm_command=(xfwm4 --sm-client-disable) ;;
    marco) wm_command=(marco --sm-disable) ;;
    fluxbox) wm_command=(fluxbox) ;;
    *)
        echo "with-x-session: unknown window manager '$wm'" >&2
        exit 2 ;;
esac
# A window manager of the [desktops] set may be missing: listing a test program's cases needs
# none, running one is skipped (exit status 77, which the tests take as skipped).
if ! command -v "${wm_command[0]}" >/dev/null; then
    for arg in "$@"; do
        [ "$arg" = --gtest_list_tests ] && { "$@"; exit; }
    done
    echo "with-x-session: skipped: ${wm_command[0]} is not installed ('make test-desktops' installs it)" >&2
    exit 77
fi
"${wm_command[@]}" >"$root/wm.log" 2>&1 &
wm_pid=$!
export SORVEL_E2E_WM=$wm
export SORVEL_E2E_WM_PID=$wm_pid
# Ready when the window manager has announced itself on the root window.
for _ in $(seq 400); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        break
    fi
    kill -0 "$wm_pid" 2>/dev/null || { echo "with-x-session: $wm did not start" >&2; cat "$root/wm.log" >&2; exit 1; }
    sleep 0.05
done

# timeout leads a process group of its own (COMMAND with its children): stopping that group
# stops everything COMMAND started.
timeout --kill-after=5 "$timeout_seconds" "$@" &
run_pid=$!

# A killed script (SIGKILL from a test runner) cannot run its trap: this watchdog then stops
# what the script started.
(
    trap '' INT TERM HUP
    parent=$$
    while kill -0 "$parent" 2>/dev/null; do sleep 1; done
    kill -TERM -- "-$run_pid" 2>/dev/null
    kill -TERM "$wm_pid" "$bus_pid" "$xvfb_pid" 2>/dev/null
    sleep 2
    kill -KILL -- "-$run_pid" 2>/dev/null
    kill -KILL "$wm_pid" "$bus_pid" "$xvfb_pid" 2>/dev/null
) >/dev/null 2>&1 &
watchdog_pid=$!

wait "$run_pid"
status=$?
run_pid=
[ "$status" = 124 ] && echo "with-x-session: stopped after ${timeout_seconds} s" >&2
exit "$status"
