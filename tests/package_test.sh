#!/usr/bin/env bash
# The Debian package: built with cpack from the build folder, its control
# data and contents checked, installed with dpkg into a scratch root, and
# the installed program started there.
set -uo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/halvorine_*.deb)
info=$(dpkg-deb --info "$deb")
contents=$(dpkg-deb --contents "$deb")
depends=$(dpkg-deb -f "$deb" Depends)

check "package name and version" test "$(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version)" = "halvorine 2.00"
for dependency in libqt6widgets6 libqt6opengl6 libqt6gui6 libqt6dbus6 libsqlite3-0 libgstreamer1.0-0 \
  libjpeg62-turbo zlib1g gstreamer1.0-plugins-good gstreamer1.0-plugins-base; do
  check "depends on $dependency" grep -q "$dependency" <<<"$depends"
done
for path in ./usr/lib/halvorine/Tavrin.scr ./usr/lib/halvorine/Cylinder.x ./usr/lib/halvorine/Drennow.mp3 \
  "./usr/lib/halvorine/Tavrin Delmory4.jpg" ./usr/share/xscreensaver/config/halvorine.xml \
  ./usr/share/applications/halvorine-settings.desktop ./usr/share/icons/hicolor/48x48/apps/halvorine.png \
  ./usr/share/man/man6/Tavrin.scr.6.gz ./usr/lib/halvorine/halvorine-import ./usr/share/man/man1/halvorine-import.1.gz \
  ./usr/share/doc/halvorine/copyright ./usr/share/doc/halvorine/changelog.gz \
  ./usr/lib/halvorine/halvorine-idle ./usr/share/man/man1/halvorine-idle.1.gz ./usr/lib/systemd/user/halvorine-idle.service \
  ./usr/share/halvorine/halvorine-idle.desktop \
  ./usr/share/metainfo/com.orrindale.halvorine.metainfo.xml; do
  check "contains $path" grep -qF "$path" <<<"$contents"
done
check "Tavrin.scr on the path" grep -qF "./usr/bin/Tavrin.scr -> ../lib/halvorine/Tavrin.scr" <<<"$contents"
check "halvorine-idle on the path" grep -qF "./usr/bin/halvorine-idle -> ../lib/halvorine/halvorine-idle" <<<"$contents"
check "nothing starts the idle watch for every user" bash -c "! grep -q 'etc/xdg/autostart' <<<\"\$0\"" "$contents"
check "halvorine-import on the path" grep -qF "./usr/bin/halvorine-import -> ../lib/halvorine/halvorine-import" <<<"$contents"
check "the xscreensaver hack" grep -qF "./usr/libexec/xscreensaver/halvorine -> ../../lib/halvorine/Tavrin.scr" <<<"$contents"
check "no build paths or tests inside" bash -c "! grep -qE 'tests/|/work/|build' <<<\"\$0\"" "$contents"

# dpkg into a scratch root (dependencies are the host's to provide).
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
check "dpkg installs it" dpkg --root="$root" --force-depends --force-script-chrootless --log=/dev/null -i "$deb"
check "dpkg knows it as installed" bash -c "dpkg --root='$root' -s halvorine | grep -q 'Status: install ok installed'"
export XDG_CONFIG_HOME="$work/config"
check "the installed program runs" "$root/usr/bin/Tavrin.scr" /A
check "it finds its data in its own folder" bash -c \
  "sqlite3 '$XDG_CONFIG_HOME/halvorine/registry.db' \"select cast(data as text) from registry_values where name='ImageFile0'\" | grep -qF '$root/usr/lib/halvorine/Tavrin Ardune1.jpg'"
check "the xscreensaver description names the hack" grep -q '<screensaver name="halvorine"' "$root/usr/share/xscreensaver/config/halvorine.xml"
check "the menu entry opens the settings" grep -qx 'Exec=Tavrin.scr /C' "$root/usr/share/applications/halvorine-settings.desktop"
check "the manual page reads" bash -c "zcat '$root/usr/share/man/man6/Tavrin.scr.6.gz' | grep -q XSCREENSAVER_WINDOW"

# Debian's own checks: lintian (errors and warnings; its informational and
# pedantic remarks are ours to weigh), AppStream's validator for software
# centres, the desktop entry's validator.
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1
check "lintian reports no error or warning" test $? -eq 0
grep -E '^[EW]: ' "$work/lintian.log" >&2
check "the AppStream metadata validates" appstreamcli validate --no-net \
  "$root/usr/share/metainfo/com.orrindale.halvorine.metainfo.xml"
check "it names the menu entry it describes" grep -qF '<launchable type="desktop-id">halvorine-settings.desktop</launchable>' \
  "$root/usr/share/metainfo/com.orrindale.halvorine.metainfo.xml"
check "the desktop entries validate" desktop-file-validate "$root/usr/share/applications/halvorine-settings.desktop" \
  "$root/usr/share/halvorine/halvorine-idle.desktop"
check "the user service starts the installed idle watch" grep -qx 'ExecStart=/usr/bin/halvorine-idle' \
  "$root/usr/lib/systemd/user/halvorine-idle.service"
check "the installed idle watch answers" "$root/usr/bin/halvorine-idle" --help
# The importer makes a wide photo into panorama 2 of the installed program's settings.
convert -size 400x100 gradient:blue-green "$work/strip.jpg"
check "the installed importer makes a panorama" bash -c \
  "XDG_DATA_HOME='$work/data' '$root/usr/bin/halvorine-import' '$work/strip.jpg' 2 | grep -qxF '$work/data/halvorine/panoramas/strip quarter 1.jpg'"
check "and points the settings at it" bash -c \
  "sqlite3 '$XDG_CONFIG_HOME/halvorine/registry.db' \"select cast(data as text) from registry_values where name='ImageFile4'\" | grep -qF '$work/data/halvorine/panoramas/strip quarter 1.jpg'"
finish
