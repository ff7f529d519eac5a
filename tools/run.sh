#!/usr/bin/env bash
# Builds are done by make; this starts the built program on the current X11 display (under a
# Wayland session it runs through XWayland). Sorvel then lives in the tray; Super+Shift+V opens
# the history.
set -euo pipefail
build=$1
exe="$build/app/sorvel"
if [[ ! -x "$exe" ]]; then
    echo "run: the build has no sorvel executable ($exe); nothing to start." >&2
    exit 1
fi
if [[ -z "${DISPLAY:-}" ]]; then
    echo "run: no X display (DISPLAY is not set). Start Sorvel from an X11 desktop session, or try 'make demo'." >&2
    exit 1
fi
if command -v xdpyinfo >/dev/null && ! xdpyinfo >/dev/null 2>&1; then
    echo "run: the X display $DISPLAY cannot be reached. Start Sorvel from an X11 desktop session, or try 'make demo'." >&2
    exit 1
fi
echo "run: starting Sorvel on $DISPLAY (tray icon; Super+Shift+V opens the history; quit from the tray menu)."
exec "$exe"
