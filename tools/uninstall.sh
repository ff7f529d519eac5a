#!/usr/bin/env bash
# Removes what `make install` put in place, by the manifest CMake wrote for it, and the folders
# that this leaves empty up to the ones every prefix has (bin, share and those right below
# share); the manifest goes last, so a second run says there is nothing left.
#   uninstall.sh MANIFEST
set -euo pipefail
manifest=$1
if [[ ! -f "$manifest" ]]; then
    echo "uninstall: no $manifest: nothing was installed from this build folder (make install writes it)" >&2
    exit 1
fi
files=()
# CMake ends the manifest's last line without a newline.
while IFS= read -r file || [[ -n "$file" ]]; do
    [[ -n "$file" ]] && files+=("$file")
done <"$manifest"

# The prefix is where the program went: PREFIX/bin/sorvel.
prefix=
for file in "${files[@]}"; do
    [[ "$file" == */bin/sorvel ]] && prefix=${file%/bin/sorvel}
done

status=0
for file in "${files[@]}"; do
    if [[ -e "$file" || -L "$file" ]]; then
        if rm -f -- "$file"; then echo "uninstall: removed $file"; else status=1; fi
    fi
    [[ -n "$prefix" && "$file" == "$prefix"/share/*/*/* ]] || continue
    folder=$(dirname -- "$file")
    while [[ "$folder" == "$prefix"/share/*/* ]] && rmdir -- "$folder" 2>/dev/null; do
        folder=$(dirname -- "$folder")
    done
done
[[ $status -eq 0 ]] && rm -f -- "$manifest"
exit $status
