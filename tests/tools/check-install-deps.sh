#!/usr/bin/env bash
# tools/install-deps.sh as a user who is not root, against stand-ins for id, dpkg-query, sudo and
# apt-get that report every package missing and record how apt-get was called:
#   - sudo that lets the user in: apt-get runs through it with DEBIAN_FRONTEND=noninteractive,
#     although sudo clears the environment as the real one does;
#   - sudo that refuses the user: no apt-get at all, a message that says so and the apt-get
#     install line for root with the missing packages, exit status 1;
#   - `missing SET`: the missing packages of that set alone, printed, nothing installed.
#   check-install-deps.sh SOURCE_FOLDER
set -euo pipefail
source=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/sorvel-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "check-install-deps: $*" >&2; failures=$((failures + 1)); }

mkdir "$work/bin"
stub() { printf '#!/bin/sh\n%s\n' "$2" >"$work/bin/$1"; chmod +x "$work/bin/$1"; }
stub id 'if [ "$1" = -u ]; then echo 1000; else exec /usr/bin/id "$@"; fi'
stub dpkg-query 'exit 1'
stub apt-get 'echo "DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} $*" >>"$SORVEL_APT_LOG"'

run() {
    env -u DEBIAN_FRONTEND PATH="$work/bin:$PATH" SORVEL_APT_LOG="$work/apt.log" \
        "$source/tools/install-deps.sh" run >"$work/out" 2>&1
}

# A user sudo lets in; like the real one it starts the command with a cleared environment.
stub sudo 'if [ "$1" = -v ]; then exit 0; fi; exec env -i PATH="$PATH" SORVEL_APT_LOG="$SORVEL_APT_LOG" "$@"'
rm -f "$work/apt.log"
run || fail "with sudo allowed the script failed: $(cat "$work/out")"
[[ $(grep -c . "$work/apt.log" 2>/dev/null) == 2 ]] || fail "apt-get was not run twice (update, install): $(cat "$work/apt.log" 2>/dev/null)"
grep -v '^DEBIAN_FRONTEND=noninteractive ' "$work/apt.log" >/dev/null && fail "apt-get ran without the noninteractive front end: $(cat "$work/apt.log")"
grep -q ' install .*qt6-base-dev' "$work/apt.log" || fail "apt-get install did not name the missing packages: $(cat "$work/apt.log")"

# A user sudo refuses.
stub sudo 'echo "Sorry, user tester may not run sudo on this host." >&2; exit 1'
rm -f "$work/apt.log"
if run; then
    fail "with sudo refused the script succeeded"
fi
[[ -e "$work/apt.log" ]] && fail "apt-get ran although sudo refused: $(cat "$work/apt.log")"
grep -q 'sudo may not be used' "$work/out" || fail "the refusal is not explained: $(cat "$work/out")"
grep -Eq '^ *apt-get update && apt-get install --no-install-recommends .*cmake.*qt6-base-dev' "$work/out" ||
    fail "no apt-get install line for root: $(cat "$work/out")"

# Only saying what is missing of one set: the packages of that set, and nothing installed.
rm -f "$work/apt.log"
env PATH="$work/bin:$PATH" SORVEL_APT_LOG="$work/apt.log" "$source/tools/install-deps.sh" missing desktops >"$work/out" 2>&1 ||
    fail "missing desktops failed: $(cat "$work/out")"
grep -q 'kwin-x11' "$work/out" || fail "missing desktops does not name kwin-x11: $(cat "$work/out")"
grep -q 'qt6-base-dev' "$work/out" && fail "missing desktops names a package of another set: $(cat "$work/out")"
[[ -e "$work/apt.log" ]] && fail "missing desktops ran apt-get: $(cat "$work/apt.log")"

if [[ $failures -gt 0 ]]; then
    echo "check-install-deps: $failures check(s) failed" >&2
    exit 1
fi
echo "check-install-deps: passes"
