#!/usr/bin/env bash
# Removes what `make install` put in place, by the manifest CMake wrote for it, and the folders
# that this leaves empty; the manifest goes last, so a second run says there is nothing left.
#   uninstall.sh MANIFEST
set -euo pipefail
manifest=$1
if [[ ! -f "$manifest" ]]; then
    echo "uninstall: no $manifest: nothing was installed from this build folder (make install writes it)" >&2
    exit 1
fi
status=0
folders=()
while IFS= read -r file; do
    [[ -n "$file" ]] || continue
    if [[ -e "$file" || -L "$file" ]]; then
        rm -f -- "$file" && echo "uninstall: removed $file" || status=1
    fi
    folders+=("$(dirname -- "$file")")
done <"$manifest"
# Only the folders left empty, deepest first; a shared folder such as bin/ stays while it holds
# anything else.
printf '%s\n' "${folders[@]}" | sort -ru | while IFS= read -r folder; do
    rmdir -- "$folder" 2>/dev/null || true
done
[[ $status -eq 0 ]] && rm -f -- "$manifest"
exit $status
