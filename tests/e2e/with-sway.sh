#!/bin/bash
# with-sway.sh COMMAND [ARG…]
#
# Runs COMMAND inside a private Wayland session and answers COMMAND's exit status:
#   - a headless wlroots compositor (pixman renderer, one 1280x800 output) with XWayland:
#     sway, or phoc with SORVEL_WLROOTS_COMPOSITOR=phoc; WAYLAND_DISPLAY set to the full path of
#     its socket, DISPLAY to its XWayland server, SORVEL_E2E_WM to the compositor's name;
#   - a private D-Bus session bus, DBUS_SESSION_BUS_ADDRESS set;
#   - a temporary HOME with XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME below it, a private
#     XDG_RUNTIME_DIR and TMPDIR; XDG_SESSION_TYPE=wayland, QT_QPA_PLATFORM=xcb (as the program
#     itself runs; a Wayland client of the tests asks for Qt's wayland platform).
# sway refuses to run as root: run by root, the script first moves into a private mount
# namespace with an X socket folder of its own (XWayland's socket then meets no other X server
# of the machine) and runs sway as the unprivileged user nobody; COMMAND stays root and reaches
# sway's socket by its path. Run by another user, sway runs as that user.
#
# Where the session cannot be had (sway not installed, no namespace for root), COMMAND still
# runs, with SORVEL_WAYLAND_UNAVAILABLE saying why: its tests skip with that reason.
#
# Settings (environment): SORVEL_E2E_TIMEOUT (seconds, default 120), SORVEL_E2E_KEEP=1 keeps
# the temporary folder.
set -u

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARG…]" >&2
    exit 2
fi

compositor_name=${SORVEL_WLROOTS_COMPOSITOR:-sway}
case "$compositor_name" in
    sway | phoc) ;;
    *) echo "with-sway: unknown compositor $compositor_name" >&2; exit 2 ;;
esac
if ! command -v "$compositor_name" >/dev/null || ! command -v Xwayland >/dev/null; then
    SORVEL_WAYLAND_UNAVAILABLE="$compositor_name or Xwayland is not installed ('make test-desktops' installs them)" exec "$@"
fi

if [ "$(id -u)" -eq 0 ] && [ -z "${SORVEL_SWAY_NAMESPACE:-}" ]; then
    if unshare --mount --propagation private true 2>/dev/null && id nobody >/dev/null 2>&1; then
        SORVEL_SWAY_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$@"
    fi
    SORVEL_WAYLAND_UNAVAILABLE="root without a private mount namespace or a user nobody cannot run sway" exec "$@"
fi
if [ -n "${SORVEL_SWAY_NAMESPACE:-}" ]; then
    # Only the X sockets' folder is private: /tmp itself stays the machine's, since COMMAND and
    # the checkout it comes from may well live there. XWayland still takes its display number
    # by the lock files in /tmp, so it meets no other X server's number.
    mkdir -p /tmp/.X11-unix
    if ! mount -t tmpfs -o mode=1777 sorvel-x11 /tmp/.X11-unix; then
        SORVEL_WAYLAND_UNAVAILABLE="no private X socket folder in the mount namespace" exec "$@"
    fi
fi

timeout_seconds=${SORVEL_E2E_TIMEOUT:-120}
root=$(mktemp -d /tmp/sorvel-wl.XXXXXX) || exit 1
chmod 755 "$root"
sway_pid=
bus_pid=
run_pid=

cleanup() {
    [ -n "$run_pid" ] && kill -TERM -- "-$run_pid" 2>/dev/null
    # The compositor leads a process group of its own, so its start-up command (phoc's keeps
    # the session alive) ends with it instead of living on.
    [ -n "$sway_pid" ] && kill -TERM -- "-$sway_pid" 2>/dev/null
    for pid in $sway_pid $bus_pid; do
        kill -TERM "$pid" 2>/dev/null
    done
    sleep 0.3
    [ -n "$sway_pid" ] && kill -KILL -- "-$sway_pid" 2>/dev/null
    for pid in $sway_pid $bus_pid; do
        kill -KILL "$pid" 2>/dev/null
    done
    if [ "${SORVEL_E2E_KEEP:-0}" = 1 ]; then
        echo "with-sway: kept $root" >&2
    else
        rm -rf "$root"
    fi
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

# sway's own folder belongs to the user it runs as.
compositor="$root/sway"
mkdir -p "$compositor/run"
chmod 700 "$compositor/run"
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$compositor"
    as_sway=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
else
    as_sway=()
fi
# Once XWayland answers, root may use it and the script learns its display. phoc runs this
# before its XWayland takes connections: xhost is asked again until it answers (the first
# answer ends the wait), for as long as the script waits for the display below.
announce="for _ in \$(seq 200); do xhost +si:localuser:root >$compositor/xhost.log 2>&1 && break; sleep 0.05; done; echo \"\$DISPLAY\" > $compositor/display"
if [ "$compositor_name" = sway ]; then
    cat >"$compositor/config" <<EOF
output HEADLESS-1 resolution 1280x800
xwayland enable
focus_follows_mouse no
exec sh -c '$announce'
EOF
    session=(sway -c "$compositor/config")
else
    cat >"$compositor/config" <<EOF
[core]
xwayland=true
[output:HEADLESS-1]
mode=1280x800
EOF
    session=(phoc -C "$compositor/config" -E "sh -c '$announce; exec sleep infinity'")
fi

setsid "${as_sway[@]}" env -i HOME="$compositor" XDG_RUNTIME_DIR="$compositor/run" WLR_BACKENDS=headless \
    WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 PATH=/usr/bin:/bin "${session[@]}" \
    >"$root/sway.log" 2>&1 &
sway_pid=$!
socket=
for _ in $(seq 200); do
    for candidate in "$compositor"/run/wayland-*; do
        [ -S "$candidate" ] && socket=$candidate
    done
    [ -n "$socket" ] && [ -s "$compositor/display" ] && break
    kill -0 "$sway_pid" 2>/dev/null || break
    sleep 0.05
done
if [ -z "$socket" ] || [ ! -s "$compositor/display" ]; then
    echo "with-sway: $compositor_name did not start" >&2
    cat "$root/sway.log" >&2
    exit 1
fi

export WAYLAND_DISPLAY="$socket"
export DISPLAY=$(cat "$compositor/display")
export SWAYSOCK=$(ls "$compositor"/run/sway-ipc.*.sock 2>/dev/null | head -n 1)
export SORVEL_E2E_WM=$compositor_name
export XDG_SESSION_TYPE=wayland
export QT_QPA_PLATFORM=xcb
export HOME="$root/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$root/runtime"
export TMPDIR="$root/tmp"
export SORVEL_E2E_ROOT="$root"
unset XAUTHORITY SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS SORVEL_WAYLAND_UNAVAILABLE
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$TMPDIR"
mkdir -m 700 "$XDG_RUNTIME_DIR"
case "${LC_ALL:-${LC_CTYPE:-}}" in
    *UTF-8* | *utf8*) ;;
    *) export LC_CTYPE=C.UTF-8 ;;
esac

dbus-daemon --session --nofork --nopidfile --print-address=4 4>"$root/bus" 2>>"$root/dbus.log" &
bus_pid=$!
for _ in $(seq 200); do
    [ -s "$root/bus" ] && break
    sleep 0.05
done
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$root/bus")
export DBUS_SESSION_BUS_ADDRESS

setsid timeout --kill-after=5 "$timeout_seconds" "$@" &
run_pid=$!
wait "$run_pid"
status=$?
run_pid=
exit $status
