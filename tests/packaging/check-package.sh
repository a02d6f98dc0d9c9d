#!/usr/bin/env bash
# What the program installs and the Debian package made of it, checked without touching the
# machine: installs the build into a folder of the build tree (DESTDIR), compares the files
# with the expected list, validates the desktop entry, the AppStream metainfo and the manual
# pages, runs the installed programs with no display, builds the .deb there, runs lintian on
# it and reads its control fields and contents. The .deb is never installed.
#
#   check-package.sh BUILD_DIR WORK_DIR EXPECTED_LIST VERSION WITH_CLI(0|1)
set -euo pipefail
build=$1
work=$2
expected_list=$3
version=$4
with_cli=$5
here=$(cd "$(dirname "$0")" && pwd)
app_id=io.github.demoboard.DemoBoard

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
step() { echo "--- $*"; }

rm -rf "$work"
mkdir -p "$work"
root=$work/root

# The expected files, relative to the prefix, sorted.
expected=$work/expected.txt
grep -v -e '^#' -e '^$' "$expected_list" |
    if [ "$with_cli" = 1 ]; then sed 's/^cli: //'; else grep -v '^cli: '; fi |
    LC_ALL=C sort >"$expected"

step "cmake --install into $root"
DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log"
(cd "$root/usr" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/installed.txt"
diff -u "$expected" "$work/installed.txt" || fail "the installed files are not the expected ones"

step "desktop-file-validate, appstreamcli validate, groff and man on the pages"
# Each validator must pass and say nothing about the file.
quiet() {
    local what=$1 output
    shift
    if ! output=$("$@" 2>&1) || [ -n "$output" ]; then
        fail "$what: $output"
    fi
}
quiet "desktop entry" desktop-file-validate "$root/usr/share/applications/$app_id.desktop"
# On X11 the running window is matched to the entry by its WM_CLASS, the application name.
grep -qx 'StartupWMClass=demoboard' "$root/usr/share/applications/$app_id.desktop" ||
    fail "the desktop entry doesn't name the window's WM_CLASS demoboard"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    fail "metainfo: $(cat "$work/appstream.log")"
for page in "$root"/usr/share/man/man1/*.1.gz; do
    quiet "$(basename "$page"), groff" sh -c 'zcat "$1" | groff -ww -z -man' sh "$page"
    # As lintian runs it: the warnings on standard error, the typeset page thrown away.
    quiet "$(basename "$page"), man" sh -c \
        'LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$1" >/dev/null' sh "$page"
    zcat "$page" | grep -q 'ACCESS WITHOUT ROOT' || fail "$(basename "$page") doesn't tell the groups"
    # Every page of ours it points at is installed.
    while read -r other; do
        [ -f "$root/usr/share/man/man1/$other.1.gz" ] ||
            fail "$(basename "$page") points at $other(1), which isn't installed"
    done < <(zcat "$page" | grep -o 'demoboard[-a-z\]* (1)' | sed 's/\\-/-/g; s/ (1)$//' | sort -u)
done
grep -qF "<release version=\"$version\"" "$root/usr/share/metainfo/$app_id.metainfo.xml" ||
    fail "the metainfo's release is not $version"

step "the installed programs with no display"
bash "$here/check-command-line.sh" "$root/usr/bin/demoboard" "$version" || fail "installed demoboard"
if [ "$with_cli" = 1 ]; then
    cli_version=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$root/usr/bin/demoboard-cli" --version) ||
        fail "demoboard-cli --version ended with an error"
    [ "$cli_version" = "demoboard-cli $version" ] ||
        fail "demoboard-cli --version says '$cli_version', expected 'demoboard-cli $version'"
fi

step "cpack: the Debian package"
cpack --config "$build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$work/deb/demoboard_${version}_$(dpkg --print-architecture).deb
if [ ! -f "$deb" ]; then
    fail "no package $deb"
    exit 1
fi

step "lintian $(basename "$deb")"
# No errors and no warnings; lintian's infos are not failures. It warns when run as root.
lintian --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2) ||
    fail "lintian found errors or warnings"

step "dpkg-deb --info, --contents"
info=$(dpkg-deb --info "$deb")
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = demoboard ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), expected $version"
[ "$(field Recommends)" = fonts-wine ] || fail "Recommends: $(field Recommends)"
# libgpiod2, libftdi1-2 and libusb-1.0-0 are loaded when a link needs them, named by packaging/.
for library in libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 libc6 libgpiod2 libftdi1-2 libusb-1.0-0; do
    field Depends | grep -q "\b$library (>=" || fail "Depends doesn't name $library: $(field Depends)"
done
[ "$(field Description | wc -l)" -ge 3 ] || fail "the description has no long part: $(field Description)"
grep -q '^ Section: electronics$' <<<"$info" || fail "Section is not electronics"

contents=$(dpkg-deb --contents "$deb")
# Every file (not directory) under /usr, owned by root, as the install gave them.
grep -v '^d' <<<"$contents" | awk '{ print $6 }' | sed 's|^\./usr/||' | LC_ALL=C sort >"$work/packaged.txt"
diff -u "$expected" "$work/packaged.txt" || fail "the package's files are not the expected ones"
awk '$2 != "root/root" { print }' <<<"$contents" | grep . && fail "files not owned by root"
awk '/^-/ && $6 ~ /^\.\/usr\/bin\// && $1 != "-rwxr-xr-x" { print }' <<<"$contents" | grep . &&
    fail "programs not rwxr-xr-x"
awk '/^-/ && $6 !~ /^\.\/usr\/bin\// && $1 != "-rw-r--r--" { print }' <<<"$contents" | grep . &&
    fail "files not rw-r--r--"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed; the files are in $work" >&2
    exit 1
fi
echo "The installed files and $(basename "$deb") are as expected."
