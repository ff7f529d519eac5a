#!/usr/bin/env bash
# Builds the Debian package from a build folder into a temporary folder and checks it without
# installing it: the files it must hold, its dependencies, lintian, the AppStream and desktop
# entry validators, and that the packaged executable runs and knows its version.
#   check-package.sh BUILD_FOLDER VERSION
set -euo pipefail
build=$1
version=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/sorvel-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "check-package: $*" >&2; failures=$((failures + 1)); }

if ! (cd "$build" && cpack --config CPackConfig.cmake -B "$work/out") >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "check-package: cpack failed" >&2
    exit 1
fi
deb="$work/out/sorvel_${version}_$(dpkg --print-architecture).deb"
if [[ ! -f "$deb" ]]; then
    echo "check-package: cpack wrote no $(basename "$deb"); it wrote: $(ls "$work/out")" >&2
    exit 1
fi

# The files an installed program needs.
dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|' >"$work/contents"
for file in \
    /usr/bin/sorvel \
    /usr/share/applications/com.tavrilo.app.desktop \
    /usr/share/metainfo/com.tavrilo.app.metainfo.xml \
    /usr/share/man/man1/sorvel.1.gz \
    /usr/share/man/ko/man1/sorvel.1.gz \
    /usr/share/icons/hicolor/scalable/apps/com.tavrilo.app.svg \
    /usr/share/icons/hicolor/48x48/apps/com.tavrilo.app.png \
    /usr/share/icons/hicolor/256x256/apps/com.tavrilo.app.png \
    /usr/share/doc/sorvel/copyright \
    /usr/share/doc/sorvel/changelog.gz \
    /usr/share/lintian/overrides/sorvel; do
    grep -qxF "$file" "$work/contents" || fail "the package lacks $file"
done

# Dependencies: the shared libraries (read by dpkg-shlibdeps) and the data read at run time.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6core6 libqt6gui6 libsqlite3-0 tesseract-ocr-kor tesseract-ocr-eng fonts-noto-cjk qml6-module-qtquick-controls; do
    [[ ",$depends," =~ [[:space:],]$package[[:space:],\(] ]] || fail "Depends lacks $package: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ "$recommends" == *fonts-noto-color-emoji* ]] || fail "Recommends lacks fonts-noto-color-emoji: $recommends"
[[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] || fail "the package's version is not $version"

# Every tag, the pedantic ones too; what is left is explained in packaging/lintian-overrides.
if ! lintian --pedantic --fail-on error,warning,info,pedantic --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1; then
    fail "lintian: $(grep -v 'running with root privileges' "$work/lintian.log")"
fi

dpkg-deb -x "$deb" "$work/root"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/com.tavrilo.app.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli: $(cat "$work/appstream.log")"
# desktop-file-validate exits 0 on warnings and hints; any line it prints counts.
if ! desktop-file-validate "$work/root/usr/share/applications/com.tavrilo.app.desktop" >"$work/desktop.log" 2>&1 ||
    [[ -s "$work/desktop.log" ]]; then
    fail "desktop-file-validate: $(cat "$work/desktop.log")"
fi

# Debian's hardening: the stack protector, and relocations read-only and resolved at start.
elf=$(readelf -W -d --dyn-syms "$work/root/usr/bin/sorvel" 2>/dev/null)
[[ "$elf" == *__stack_chk_fail* ]] || fail "the packaged sorvel has no stack protector"
[[ "$elf" == *BIND_NOW* ]] || fail "the packaged sorvel is not linked with -z now"
readelf -l "$work/root/usr/bin/sorvel" | grep -q GNU_RELRO || fail "the packaged sorvel is not linked with -z relro"

printed=$("$work/root/usr/bin/sorvel" --version) || fail "the packaged sorvel --version failed"
[[ "$printed" == "sorvel $version" ]] || fail "the packaged sorvel prints '$printed', not 'sorvel $version'"

if [[ $failures -gt 0 ]]; then
    echo "check-package: $failures check(s) failed" >&2
    exit 1
fi
echo "check-package: $(basename "$deb") passes"
