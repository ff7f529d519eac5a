#!/usr/bin/env bash
# Starts the built program on the current X11 display.
set -euo pipefail
build=$1
exe="$build/app/sorvel"
if [[ ! -x "$exe" ]]; then
    echo "run: the program is built, but there is no sorvel executable yet; nothing to start." >&2
    exit 0
fi
if [[ -z "${DISPLAY:-}" ]]; then
    echo "run: no X display (DISPLAY is not set). Start Sorvel from an X11 desktop session, or try 'make demo'." >&2
    exit 1
fi
exec "$exe"
