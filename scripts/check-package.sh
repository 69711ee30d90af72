#!/usr/bin/env bash
# Makes the Debian package from a built build folder (default build),
# validates what it ships (AppStream metainfo, desktop entry, manual pages,
# dependencies found by dpkg-shlibdeps), installs it with apt-get, runs the
# three programs from their installed paths and removes the package again.
# Installs into the running system: meant for a throwaway machine such as CI.
# Needs the Debian packages appstream, desktop-file-utils, groff-base, man-db,
# dpkg-dev and file.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
work=$(mktemp -d)
installed=
cleanup() {
    if [ -n "$installed" ]; then
        DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get remove -y -qq fareprobe >/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

echo "-- cpack -G DEB"
rm -f "$build"/fareprobe_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/fareprobe_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package, found: ${debs[*]}"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
echo "$(basename "$deb"): version $version"

echo "-- dependencies from the programs' libraries"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libqt6widgets6 libqt6network6 libc6; do
    [[ $depends == *"$library"* ]] || fail "Depends lacks $library"
done

echo "-- metadata"
tree=$work/tree
dpkg-deb -x "$deb" "$tree"
appstreamcli validate --no-net "$tree"/usr/share/metainfo/*.metainfo.xml
appstreamcli validate-tree --no-net "$tree"
desktop-file-validate "$tree"/usr/share/applications/fareprobe.desktop

echo "-- manual pages"
for program in fareprobe fareprobe-send fareprobe-server; do
    page=$tree/usr/share/man/man1/$program.1.gz
    [ -f "$page" ] || fail "missing manual page $page"
    lexgrog "$page"
    warnings=$(zcat "$page" | groff -man -wall -z -Tutf8 2>&1)
    [ -z "$warnings" ] || fail "groff warns about $program.1: $warnings"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=all -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man -l warns about $program.1: $warnings"
done

echo "-- apt-get install $deb"
installed=yes
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "$deb" >/dev/null

echo "-- the installed programs"
out=$(/usr/bin/fareprobe-send --version)
[ "$out" = "fareprobe-send $version" ] || fail "fareprobe-send --version said: $out"
echo "$out"
/usr/bin/fareprobe-server --help | grep -q -- '--port' || fail "fareprobe-server --help lacks --port"
echo "fareprobe-server --help: usage printed"
page=$(man -w fareprobe-send)
[ "$page" = /usr/share/man/man1/fareprobe-send.1.gz ] \
    || fail "man -w fareprobe-send gave: '$page' (does a file in /etc/dpkg/dpkg.cfg.d exclude /usr/share/man?)"
echo "man -w fareprobe-send: $page"
# The window, offscreen with a settings folder of its own: it must still be
# running when timeout ends it (exit status 124).
mkdir -p -m 700 "$work/config" "$work/runtime"
status=0
XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen \
    timeout 3 /usr/bin/fareprobe || status=$?
[ "$status" -eq 124 ] || fail "the window ended early with status $status"
echo "fareprobe: window ran offscreen until stopped"

echo "-- apt-get remove fareprobe"
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get remove -y -qq fareprobe >/dev/null
installed=
[ ! -e /usr/bin/fareprobe ] || fail "/usr/bin/fareprobe is still there after removal"
echo "package removed"
