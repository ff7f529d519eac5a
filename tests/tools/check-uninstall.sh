#!/usr/bin/env bash
# tools/uninstall.sh on a manifest of files installed into a temporary prefix: they are removed,
# so is a folder only they were in, a folder shared with another file stays with that file, and
# a second run says there is nothing to remove.
#   check-uninstall.sh SOURCE_FOLDER
set -euo pipefail
source=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/sorvel-uninstall.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "check-uninstall: $*" >&2; failures=$((failures + 1)); }

prefix="$work/prefix with space"
mkdir -p "$prefix/bin" "$prefix/share/man/ko/man1"
touch "$prefix/bin/sorvel" "$prefix/bin/other-program" "$prefix/share/man/ko/man1/sorvel.1.gz"
printf '%s\n' "$prefix/bin/sorvel" "$prefix/share/man/ko/man1/sorvel.1.gz" "$prefix/share/gone-already" >"$work/manifest"

"$source/tools/uninstall.sh" "$work/manifest" >"$work/out" 2>&1 || fail "uninstall failed: $(cat "$work/out")"
[[ -e "$prefix/bin/sorvel" ]] && fail "the installed program is still there"
[[ -e "$prefix/share/man/ko/man1" ]] && fail "a folder left empty is still there"
[[ -e "$prefix/bin/other-program" ]] || fail "a file the manifest does not name was removed"
[[ -e "$work/manifest" ]] && fail "the manifest is still there"
if "$source/tools/uninstall.sh" "$work/manifest" >"$work/out" 2>&1 || ! grep -q 'nothing was installed' "$work/out"; then
    fail "a second run does not say that nothing is left: $(cat "$work/out")"
fi

[[ $failures -eq 0 ]] || { echo "check-uninstall: $failures check(s) failed" >&2; exit 1; }
echo "check-uninstall: passes"
