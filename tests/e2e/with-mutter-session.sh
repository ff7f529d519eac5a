#!/bin/bash
# with-mutter-session.sh COMMAND [ARG…]
#
# Runs COMMAND inside a private GNOME-like Wayland session and answers COMMAND's exit status, or
# 77 when mutter or XWayland is not installed:
#   - a private D-Bus session bus, DBUS_SESSION_BUS_ADDRESS set;
#   - mutter as a headless Wayland compositor (one virtual monitor, SORVEL_E2E_SCREEN) with its
#     XWayland, on that bus; WAYLAND_DISPLAY, DISPLAY and XAUTHORITY set, XDG_SESSION_TYPE=wayland
#     and XDG_CURRENT_DESKTOP=GNOME, as a GNOME session has them;
#   - ready when XWayland's window manager has announced itself and mutter's RemoteDesktop and
#     ScreenCast services are on the bus;
#   - a temporary HOME with XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME below it, a private
#     XDG_RUNTIME_DIR (mode 0700) and TMPDIR, all inside one temporary folder;
#   - QT_QPA_PLATFORM=xcb and a UTF-8 LC_CTYPE, as with-x-session.sh sets them.
# The temporary folder is exported as SORVEL_E2E_ROOT, SORVEL_E2E_WM=mutter-wayland and the
# compositor's process id as SORVEL_E2E_WM_PID. Whatever happens, the compositor and the bus are
# stopped and the temporary folder is removed before the script returns.
#
# Settings (environment): SORVEL_E2E_TIMEOUT (default 120 s), SORVEL_E2E_SCREEN (default
# 1280x800), SORVEL_E2E_KEEP=1 keeps the temporary folder.
#
# mutter runs as the calling user (root too); it needs no GPU, no seat and no input devices.
set -u

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARG…]" >&2
    exit 2
fi

timeout_seconds=${SORVEL_E2E_TIMEOUT:-120}
screen=${SORVEL_E2E_SCREEN:-1280x800}
screen=${screen%x24}
screen=${screen%x32}

root=$(mktemp -d "${TMPDIR:-/tmp}/sorvel-mutter.XXXXXX") || exit 1
chmod 700 "$root"
mutter_pid=
bus_pid=
run_pid=
watchdog_pid=

stop_pid() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
}

stop_group() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 30); do
        kill -0 -- "-$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL -- "-$pid" 2>/dev/null
}

cleanup() {
    trap - EXIT INT TERM HUP
    stop_group "$run_pid"
    stop_pid "$mutter_pid"
    stop_pid "$bus_pid"
    [ -n "$watchdog_pid" ] && kill -KILL "$watchdog_pid" 2>/dev/null
    wait 2>/dev/null
    if [ "${SORVEL_E2E_KEEP:-0}" = 1 ]; then
        echo "with-mutter-session: kept $root" >&2
    else
        rm -rf "$root"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

fail() {
    echo "with-mutter-session: $1" >&2
    [ -f "$root/mutter.log" ] && tail -n 40 "$root/mutter.log" >&2
    exit 1
}

# mutter and XWayland come with the [desktops] set: without them listing a test program's cases
# still works, and running one is skipped (exit status 77, which the tests take as skipped).
for program in mutter Xwayland; do
    command -v "$program" >/dev/null && continue
    for arg in "$@"; do
        [ "$arg" = --gtest_list_tests ] && { "$@"; exit; }
    done
    echo "with-mutter-session: skipped: $program is not installed ('make test-desktops' installs it)" >&2
    exit 77
done
for program in dbus-daemon xprop gdbus; do
    command -v "$program" >/dev/null || fail "$program is not installed (tools/install-deps.sh installs it)"
done

mkdir -p "$root/home/.config" "$root/home/.local/share" "$root/home/.cache" "$root/tmp" "$root/runtime"
chmod 700 "$root/runtime"

export HOME="$root/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$root/runtime"
export TMPDIR="$root/tmp"
export SORVEL_E2E_ROOT="$root"
export QT_QPA_PLATFORM=xcb
unset DISPLAY WAYLAND_DISPLAY SESSION_MANAGER XAUTHORITY DBUS_SESSION_BUS_ADDRESS GNOME_SETUP_DISPLAY
case "${LC_ALL:-${LC_CTYPE:-}}" in
    *UTF-8* | *utf8*) ;;
    *) export LC_CTYPE=C.UTF-8 ;;
esac
# What a GNOME Wayland session sets; GSettings keeps mutter's settings in memory, not in dconf.
export XDG_SESSION_TYPE=wayland
export XDG_CURRENT_DESKTOP=GNOME
export GSETTINGS_BACKEND=memory

dbus-daemon --session --nofork --nopidfile --print-address=4 4>"$root/bus" 2>>"$root/dbus.log" &
bus_pid=$!
for _ in $(seq 200); do
    [ -s "$root/bus" ] && break
    kill -0 "$bus_pid" 2>/dev/null || break
    sleep 0.05
done
[ -s "$root/bus" ] || fail "the session bus did not start: $(cat "$root/dbus.log")"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$root/bus")
export DBUS_SESSION_BUS_ADDRESS

wayland_name=wayland-sorvel
mutter --headless --wayland --virtual-monitor "$screen" --wayland-display="$wayland_name" --sm-disable \
    >"$root/mutter.log" 2>&1 &
mutter_pid=$!
export SORVEL_E2E_WM=mutter-wayland
export SORVEL_E2E_WM_PID=$mutter_pid

# mutter names the X display it chose for XWayland in its log; under load that can take a while.
display=
for _ in $(seq 600); do
    kill -0 "$mutter_pid" 2>/dev/null || fail "mutter did not start"
    display=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$root/mutter.log" | head -n 1)
    [ -n "$display" ] && [ -S "$XDG_RUNTIME_DIR/$wayland_name" ] && break
    sleep 0.05
done
[ -n "$display" ] || fail "mutter named no X display"
export WAYLAND_DISPLAY=$wayland_name
export DISPLAY=$display
# XWayland accepts only clients that bring mutter's cookie.
for _ in $(seq 200); do
    auth=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1)
    [ -n "$auth" ] && break
    sleep 0.05
done
[ -n "${auth:-}" ] || fail "mutter wrote no X authority file"
export XAUTHORITY=$auth

ready=
for _ in $(seq 600); do
    kill -0 "$mutter_pid" 2>/dev/null || fail "mutter ended while starting"
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
        && gdbus introspect --session --dest org.gnome.Mutter.RemoteDesktop \
            --object-path /org/gnome/Mutter/RemoteDesktop 2>/dev/null | grep -q 'CreateSession'; then
        ready=1
        break
    fi
    sleep 0.1
done
[ -n "$ready" ] || fail "XWayland or mutter's RemoteDesktop service did not come up"

timeout --kill-after=5 "$timeout_seconds" "$@" &
run_pid=$!

(
    trap '' INT TERM HUP
    parent=$$
    while kill -0 "$parent" 2>/dev/null; do sleep 1; done
    kill -TERM -- "-$run_pid" 2>/dev/null
    kill -TERM "$mutter_pid" "$bus_pid" 2>/dev/null
    sleep 2
    kill -KILL -- "-$run_pid" 2>/dev/null
    kill -KILL "$mutter_pid" "$bus_pid" 2>/dev/null
) >/dev/null 2>&1 &
watchdog_pid=$!

wait "$run_pid"
status=$?
run_pid=
[ "$status" = 124 ] && echo "with-mutter-session: stopped after ${timeout_seconds} s" >&2
exit "$status"
