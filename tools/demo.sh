#!/usr/bin/env bash
# Shows Sorvel at work without touching the user's desktop: a private X server with a window
# manager and a tray, a private D-Bus session and a throw-away home, all below the build folder.
# Copies sample entries, pins one, opens the panel with the hot key, types a Hangul query and
# writes screenshots of the panel, the tray menu on a light and on a dark tray and the settings
# window, on a 1366 × 768 screen, to BUILD/demo.
#
#   tools/demo.sh BUILD
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)

if [[ "${1:-}" != --inner ]]; then
    build=$(cd "${1:?usage: demo.sh BUILD}" && pwd)
    exe="$build/app/sorvel"
    if [[ ! -x "$exe" ]]; then
        echo "demo: there is no $exe; build it first (make build)." >&2
        exit 1
    fi
    for tool in Xvfb openbox trayer xclip xdotool import convert dbus-run-session xprop; do
        command -v "$tool" >/dev/null || { echo "demo: $tool is missing (make deps installs it)." >&2; exit 1; }
    done
    out="$build/demo"
    rm -rf "$out" "$build/demo-session"
    mkdir -p "$out" "$build/demo-session"
    # with-x-session.sh makes its temporary home below TMPDIR and removes it afterwards.
    TMPDIR="$build/demo-session" SORVEL_E2E_TIMEOUT=180 SORVEL_E2E_SCREEN=1366x768x24 \
        "$here/../tests/e2e/with-x-session.sh" "$here/demo.sh" --inner "$exe" "$out"
    rmdir "$build/demo-session" 2>/dev/null || true
    echo "demo: screenshots in $out:"
    ls "$out"
    exit 0
fi

# --- inside the private session ------------------------------------------------------------
exe=$2
out=$3
pids=()
stop_all() {
    for (( i=${#pids[@]}-1; i>=0; i-- )); do
        kill -TERM "${pids[i]}" 2>/dev/null || true
    done
    wait 2>/dev/null || true
}
trap stop_all EXIT

log() { echo "demo: $*"; }
shot() {
    sleep "${2:-0.6}"
    import -window root "$out/$1.png"
    log "wrote $1.png"
}
# Puts content on the clipboard the way another program would: the owner stays until the next
# copy takes the clipboard over, and Sorvel records it within half a second.
copy_text() {
    printf '%s' "$1" | xclip -selection clipboard -t UTF8_STRING -quiet -i >/dev/null 2>&1 &
    pids+=($!)
    sleep 1.0
}
copy_file() {
    # $1 type, $2 file with the content
    xclip -selection clipboard -t "$1" -quiet -i "$2" >/dev/null 2>&1 &
    pids+=($!)
    sleep 1.0
}

export LANG=ko_KR.UTF-8
export LANGUAGE=ko
# xdotool types Hangul only under a UTF-8 locale that exists; ko_KR.UTF-8 often is not built.
xdo() { LANG=C.UTF-8 LC_ALL=C.UTF-8 xdotool "$@"; }

convert -size 1366x768 gradient:'#e3e9f0'-'#b9c6d6' "$out/.background.png" &&
    display -window root "$out/.background.png" && rm -f "$out/.background.png"

# A panel along the top edge holding the tray, in a light or a dark tint.
start_tray() {
    trayer --edge top --align right --widthtype request --height 28 --SetDockType true --SetPartialStrut true \
           --transparent true --alpha 0 --tint "$1" --expand true >/dev/null 2>&1 &
    tray=$!
    pids+=($tray)
    sleep 1
}
start_tray 0xf0f0f0

"$exe" >"$out/sorvel.log" 2>&1 &
sorvel=$!
pids+=($sorvel)
data="$XDG_DATA_HOME/Tavrilo"
for _ in $(seq 100); do
    [[ -e "$data/history.sqlite" ]] && break
    kill -0 "$sorvel" 2>/dev/null || { log "sorvel ended early:"; cat "$out/sorvel.log"; exit 1; }
    sleep 0.1
done
sleep 1.5 # start-up: tray icon, hot key

# Sample entries, oldest first.
copy_text "Meeting notes: ship the 1.5 release on Tuesday"
copy_text "서울특별시 종로구 세종대로 175"
convert -size 360x200 gradient:'#4f8cff'-'#9b5cff' -fill white -pointsize 34 \
        -annotate +24+112 'Sorvel 1.5' "$out/.sample.png"
copy_file image/png "$out/.sample.png"
rm -f "$out/.sample.png"
mkdir -p "$HOME/Documents"
printf '분기 보고서\n' >"$HOME/Documents/분기 보고서.txt"
printf 'file://%s\n' "$HOME/Documents/%EB%B6%84%EA%B8%B0%20%EB%B3%B4%EA%B3%A0%EC%84%9C.txt" >"$out/.uris"
copy_file text/uri-list "$out/.uris"
rm -f "$out/.uris"
copy_text "https://www.example.com/docs/getting-started"
copy_text "회의록: 다음 주 화요일 오후 3시에 디자인 검토"
copy_text "안녕하세요, 소르벨입니다."
sleep 0.8

log "pinning the newest entry"
xdo key --clearmodifiers super+shift+v
sleep 1.0
xdo key ctrl+p
sleep 0.5
xdo key Escape
sleep 0.5

log "opening the panel with Super+Shift+V"
xdo key --clearmodifiers super+shift+v
shot panel 1.2
log "typing a Hangul query"
xdo type --delay 150 '회의'
shot panel-search 1.0
xdo key Escape # clears the query
sleep 0.3
xdo key Escape # hides the panel
sleep 0.5

# The tray icon is the program's window inside trayer's panel; a primary click opens its menu.
tray_menu() {
    local icon
    icon=$(LC_ALL=C.UTF-8 LANG=C.UTF-8 xwininfo -root -tree 2>/dev/null | awk '/\("panel" "trayer"\)/ { inside = 1; next }
        inside && /\("sorvel" "sorvel"\)/ { print $(NF - 1), $NF; exit }' || true)
    if [[ "$icon" =~ ^([0-9]+)x([0-9]+)\+.*\ \+(-?[0-9]+)\+(-?[0-9]+)$ ]]; then
        xdo mousemove $((BASH_REMATCH[3] + BASH_REMATCH[1] / 2)) $((BASH_REMATCH[4] + BASH_REMATCH[2] / 2))
        sleep 0.3
        xdo click 1
        shot "$1" 1.0
        xdo key Escape
        sleep 0.4
    else
        log "no tray icon found; skipping $1"
    fi
}

log "opening the tray menu on a light tray"
tray_menu status-menu-light-tray

log "opening the tray menu on a dark tray"
kill -TERM "$tray" 2>/dev/null || true
sleep 0.5
start_tray 0x202020
sleep 2 # the icon docks in the new tray and takes its colour
tray_menu status-menu-dark-tray

log "opening the settings (starting the program again)"
"$exe" >>"$out/sorvel.log" 2>&1 || true
shot settings 1.5

log "done"
