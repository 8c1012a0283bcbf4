#!/usr/bin/env bash
# scripts/check-package.sh BUILD_DIR: builds the Debian package from the
# build tree BUILD_DIR (cpack; the tree must be built) and checks it:
# lintian shows no error and no missing hardening, the desktop entry and the
# AppStream metainfo validate, the package holds every file an install
# needs (the desktop part too, which links Qt where the program does not),
# its Depends was computed and names what the program loads or starts at run
# time (Qt's platform plugins, xdg-open, the libraries opened on first
# use), it suggests the keyring's tool and
# service, and the program unpacked from it runs
# --version and --help and finds its help file beside itself in the
# unpacked tree. ./run builds build/, the tree it is given, with Debian's
# flags.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build=${1:?usage: scripts/check-package.sh BUILD_DIR}
status=0
problem() {
  echo "package check: $*"
  status=1
}

# The AppStream id is the desktop file's name, which the program also
# announces as its Wayland app id; a reverse-DNS name for both waits on the
# project's own domain, so that one finding is shown but not fatal.
validate_metadata() {
  local desktop=$1 metainfo=$2
  desktop-file-validate "$desktop" || problem "desktop-file-validate refused $desktop"
  appstreamcli validate --no-net --no-color --override=cid-desktopapp-is-not-rdns=info \
    "$metainfo" || problem "appstreamcli refused $metainfo"
}

rm -f "$build"/package/*.deb
if ! (cd "$build" && cpack -G DEB >cpack-output.txt 2>&1); then
  cat "$build/cpack-output.txt"
  echo "package check: cpack failed"
  exit 1
fi
packages=("$build"/package/*.deb)
package=${packages[0]}
[ -f "$package" ] || { echo "package check: cpack made no package"; exit 1; }
echo "package: $package"

echo "-- lintian"
# lintian's exit status also counts warnings under some profiles; errors are
# what must not be there, so they are looked for in what it says. Its notes
# are shown too: the hardening-no-* ones (some only notes) say the program
# was built without Debian's hardening flags, which ./run builds it with.
lintian_output=$(lintian --display-info --tag-display-limit 0 "$package" 2>&1 |
                 grep -v '^running with root privileges' || true)
printf '%s\n' "${lintian_output:-(nothing to report)}"
if printf '%s\n' "$lintian_output" | grep -q '^E: '; then problem "lintian reports errors"; fi
if printf '%s\n' "$lintian_output" | grep -q '^[A-Z]: [^ ]*: hardening-no-'; then
  problem "the program lacks hardening: build it with dpkg-buildflags' flags (./run package does)"
fi

echo "-- dpkg-deb -I"
info=$(dpkg-deb -I "$package")
printf '%s\n' "$info"
depends=$(dpkg-deb -f "$package" Depends)
echo "computed Depends: ${depends:-(none)}"
if [ -z "$depends" ]; then
  problem "the package has no Depends"
elif ! printf '%s\n' "$depends" | grep -q 'libqt6widgets6'; then
  problem "Depends does not name the Qt Widgets library the program links: $depends"
elif ! printf '%s\n' "$depends" | grep -q 'libgumbo1'; then
  problem "Depends does not name the HTML library the program links: $depends"
elif ! printf '%s\n' "$depends" | grep -q 'libsqlite3-0'; then
  problem "Depends does not name the SQLite library the program links: $depends"
fi
# What the program loads or starts at run time, which no library names, and
# the libraries it opens only on first use.
for needed in qt6-qpa-plugins xdg-utils libssl3 libsecret-1-0 libgmime-3.0-0 libcurl4 \
  libjson-glib-1.0-0; do
  if ! printf '%s\n' "$depends" | grep -Eq "(^|, )$needed(,|$| )"; then
    problem "Depends does not name $needed: $depends"
  fi
done
suggests=$(dpkg-deb -f "$package" Suggests)
for suggested in libsecret-tools gnome-keyring; do
  if ! printf '%s\n' "$suggests" | grep -Eq "(^|, )$suggested(,|$| )"; then
    problem "Suggests does not name $suggested: ${suggests:-(none)}"
  fi
done
version=$(dpkg-deb -f "$package" Version)

# The program sees its own path with links resolved.
unpacked=$(cd "$(mktemp -d)" && pwd -P)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$package" "$unpacked"

for file in usr/bin/postvane \
            usr/lib/postvane/parts/postvane-desktop.so \
            usr/share/postvane/postvane-help.html \
            usr/share/applications/postvane.desktop \
            usr/share/metainfo/postvane.metainfo.xml \
            usr/share/icons/hicolor/scalable/apps/postvane.svg \
            usr/share/icons/hicolor/48x48/apps/postvane.png \
            usr/share/icons/hicolor/128x128/apps/postvane.png \
            usr/share/man/man1/postvane.1.gz \
            usr/share/bash-completion/completions/postvane \
            usr/share/doc/postvane/copyright \
            usr/share/doc/postvane/changelog.gz; do
  [ -s "$unpacked/$file" ] || problem "the package lacks /$file"
done
for size in 48 128; do
  icon="$unpacked/usr/share/icons/hicolor/${size}x${size}/apps/postvane.png"
  [ -f "$icon" ] || continue
  file -b "$icon" | grep -q "PNG image data, $size x $size" ||
    problem "the ${size} px icon is $(file -b "$icon")"
done

echo "-- desktop-file-validate and appstreamcli validate (the packaged files)"
validate_metadata "$unpacked/usr/share/applications/postvane.desktop" \
                  "$unpacked/usr/share/metainfo/postvane.metainfo.xml"

echo "-- the unpacked program"
program="$unpacked/usr/bin/postvane"
if ! version_output=$("$program" --version); then
  problem "$program --version failed"
fi
printf '%s\n' "$version_output"
[ "$(printf '%s\n' "$version_output" | head -n 1)" = "postvane $version" ] ||
  problem "--version does not print the package's version $version"
help_file="$unpacked/usr/share/postvane/postvane-help.html"
[ "$(printf '%s\n' "$version_output" | sed -n 2p)" = "help file: $help_file" ] ||
  problem "the unpacked program does not find its help file at $help_file"
if ! help_output=$("$program" --help); then problem "$program --help failed"; fi
printf '%s\n' "$help_output" | grep -q -- '--delete-marked' ||
  problem "--help does not print the usage"
echo "--help: $(printf '%s\n' "$help_output" | wc -l) lines of usage"

# The window's part is loaded by the program, not by the loader: it must
# resolve every library it names, and the program must load none of Qt.
part="$unpacked/usr/lib/postvane/parts/postvane-desktop.so"
if [ -f "$part" ] && ldd "$part" | grep -q 'not found'; then
  problem "the desktop part names a library that is not there: $(ldd "$part" | grep 'not found')"
fi
if ldd "$program" | grep -q 'libQt6'; then problem "the program itself links Qt"; fi

if [ $status -eq 0 ]; then echo "package check: passed"; fi
exit $status
