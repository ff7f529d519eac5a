#!/usr/bin/env bash
# tools/uninstall.sh on a manifest of files installed into a temporary prefix: they are removed,
# the last one too, so are the folders only they were in (not the prefix's bin or share/icons),
# a folder shared with another file stays with that file, and a second run says there is nothing
# to remove.
#   check-uninstall.sh SOURCE_FOLDER
set -euo pipefail
source=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/sorvel-uninstall.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "check-uninstall: $*" >&2; failures=$((failures + 1)); }

prefix="$work/prefix with space"
mkdir -p "$prefix/bin" "$prefix/share/man/ko/man1" "$prefix/share/man/man1" "$prefix/share/icons/hicolor/16x16/apps"
touch "$prefix/bin/sorvel" "$prefix/bin/other-program" "$prefix/share/man/ko/man1/sorvel.1.gz" \
    "$prefix/share/man/man1/sorvel.1.gz" "$prefix/share/man/man1/other.1.gz" "$prefix/share/icons/hicolor/16x16/apps/sorvel.png"
# As CMake writes it: one path a line, the last one without a newline.
printf '%s\n%s\n%s\n%s\n%s' "$prefix/bin/sorvel" "$prefix/share/man/ko/man1/sorvel.1.gz" "$prefix/share/gone-already" \
    "$prefix/share/man/man1/sorvel.1.gz" "$prefix/share/icons/hicolor/16x16/apps/sorvel.png" >"$work/manifest"

"$source/tools/uninstall.sh" "$work/manifest" >"$work/out" 2>&1 || fail "uninstall failed: $(cat "$work/out")"
for file in bin/sorvel share/man/ko/man1/sorvel.1.gz share/man/man1/sorvel.1.gz share/icons/hicolor/16x16/apps/sorvel.png; do
    [[ -e "$prefix/$file" ]] && fail "$file is still there"
done
[[ -e "$prefix/share/man/ko" ]] && fail "a folder left empty is still there"
[[ -e "$prefix/share/icons/hicolor" ]] && fail "a folder left empty is still there"
[[ -d "$prefix/share/icons" && -d "$prefix/bin" ]] || fail "a folder every prefix has was removed"
[[ -e "$prefix/bin/other-program" && -e "$prefix/share/man/man1/other.1.gz" ]] || fail "a file the manifest does not name was removed"
[[ -e "$work/manifest" ]] && fail "the manifest is still there"
if "$source/tools/uninstall.sh" "$work/manifest" >"$work/out" 2>&1 || ! grep -q 'nothing was installed' "$work/out"; then
    fail "a second run does not say that nothing is left: $(cat "$work/out")"
fi

[[ $failures -eq 0 ]] || { echo "check-uninstall: $failures check(s) failed" >&2; exit 1; }
echo "check-uninstall: passes"
