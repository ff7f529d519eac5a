#!/usr/bin/env bash
# Installs the Debian packages of tools/debian-packages.txt that are missing.
#   install-deps.sh run       the [run] set: what building and running sorvel needs
#   install-deps.sh           [run] and [test] (tests, benchmarks, demo, fuzzing)
#   install-deps.sh desktops  those, and [desktops]: the window managers, Wayland compositors and
#                             file managers some end-to-end tests run under
#   install-deps.sh bench     [run], [test] and [bench]: the programs whose screenshots the
#                             recognition benchmark reads
#   install-deps.sh peer      [run], [test] and [peer]: the program the peer benchmark measures
#   install-deps.sh missing SET  prints the packages of that one set that are not installed
# Does nothing when all are present; uses sudo when not run as root. Where sudo may not be used,
# prints the command for root to run instead.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
list="$here/debian-packages.txt"

report_only=0
case "${1:-all}" in
    missing)
        case "${2:-}" in
            run | test | desktops | bench | peer) report_only=1; sets=" $2 " ;;
            *) echo "usage: install-deps.sh missing run|test|desktops|bench|peer" >&2; exit 2 ;;
        esac ;;
    run) sets=" run " ;;
    all | test) sets=" run test " ;;
    desktops) sets=" run test desktops " ;;
    bench) sets=" run test bench " ;;
    peer) sets=" run test peer " ;;
    *) echo "usage: install-deps.sh [run|all|desktops|bench|peer|missing SET]" >&2; exit 2 ;;
esac

# Lines before the first [set] header belong to [run]; an unknown header is an error rather
# than a set of packages that silently never gets installed.
wanted=$(awk -v sets="$sets" '
    { sub(/#.*/, ""); gsub(/[[:space:]]/, "") }
    /^\[.*\]$/ {
        set = substr($0, 2, length($0) - 2)
        if (set != "run" && set != "test" && set != "desktops" && set != "bench" && set != "peer") { print "unknown set [" set "] at line " NR > "/dev/stderr"; exit 1 }
        next
    }
    $0 != "" && index(sets, " " (set == "" ? "run" : set) " ") { print }
' "$list") || { echo "install-deps: $list is malformed" >&2; exit 1; }
missing=()
for pkg in $wanted; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done

if [[ $report_only -eq 1 ]]; then
    [[ ${#missing[@]} -eq 0 ]] || echo "${missing[*]}"
    exit 0
fi
if [[ ${#missing[@]} -eq 0 ]]; then
    exit 0
fi

echo "install-deps: installing ${#missing[@]} missing Debian package(s): ${missing[*]}"

by_hand() {
    echo "install-deps: $1; run as root:" >&2
    echo "    apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
}

# sudo resets the environment, so the answer-nothing front end of debconf goes through env.
as_root=(env DEBIAN_FRONTEND=noninteractive)
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || by_hand "not root and sudo is not available"
    # Asks for the password where one is needed; fails for a user sudo does not let in, and
    # without a terminal to ask on.
    sudo -v || by_hand "sudo may not be used here"
    as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
fi

if ! "${as_root[@]}" apt-get update -q; then
    echo "install-deps: apt-get update failed; the package lists could not be refreshed" >&2
    exit 1
fi
if ! "${as_root[@]}" apt-get install -y -q -o DPkg::Lock::Timeout=300 --no-install-recommends "${missing[@]}"; then
    failed=()
    for pkg in "${missing[@]}"; do
        status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
        [[ "$status" == "install ok installed" ]] || failed+=("$pkg")
    done
    echo "install-deps: these packages could not be installed: ${failed[*]}" >&2
    echo "    apt-get install --no-install-recommends ${failed[*]}" >&2
    exit 1
fi
