#!/usr/bin/env bash
# The real host: xscreensaver (as an unprivileged user: it will not launch
# hacks as root) running the installed program from its programs: list.
# Activated, the screen shows the panorama; deactivated, the program goes.
set -uo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.sh"
: "${DISPLAY:?needs an X display}"
work=$(mktemp -d)
chmod 755 "$work"
as_user() { setpriv --reuid=nobody --regid=nogroup --clear-groups env -i HOME="$work/home" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin "$@"; }
cleanup() {
  as_user xscreensaver-command -exit >/dev/null 2>&1
  pkill -u nobody -f 'Tavrin.scr' 2>/dev/null
  sleep 0.5
  rm -rf "$work"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$work/usr" >/dev/null
chmod -R a+rX "$work/usr"
mkdir -p "$work/home"
cat >"$work/home/.xscreensaver" <<EOT
mode: one
selected: 0
timeout: 1:00:00
lock: False
splash: False
fade: False
unfade: False
programs: GL: "Halvorine" $work/usr/bin/Tavrin.scr /S \n
EOT
chown -R nobody:nogroup "$work/home"

screen_colours() {  # how many colours the middle of the screen shows
  import -window root -crop 200x200+300+250 +repage -format '%k' info: 2>/dev/null || echo 0
}

as_user xscreensaver -no-splash >"$work/daemon.log" 2>&1 &
for _ in $(seq 50); do as_user xscreensaver-command -version >/dev/null 2>&1 && break; sleep 0.2; done
check "the daemon runs as an unprivileged user" as_user xscreensaver-command -version
before=$(screen_colours)
as_user xscreensaver-command -activate >/dev/null 2>&1
started=no
for _ in $(seq 100); do
  if pgrep -u nobody -f "$work/usr/bin/Tavrin.scr" >/dev/null || pgrep -u nobody -f "lib/halvorine/Tavrin.scr" >/dev/null; then started=yes; break; fi
  sleep 0.2
done
check "activating starts Halvorine" test "$started" = yes
shown=0
for _ in $(seq 60); do
  shown=$(screen_colours)
  [ "$shown" -gt 500 ] && break
  sleep 0.5
done
check "the screen shows the panorama ($before colours before, $shown now)" test "$shown" -gt 500
import -window root /tmp/halvorine-xscreensaver.png 2>/dev/null
as_user xscreensaver-command -deactivate >/dev/null 2>&1
gone=no
for _ in $(seq 20); do
  pgrep -u nobody -f "Tavrin.scr" >/dev/null || { gone=yes; break; }
  sleep 0.1
done
check "deactivating ends it within two seconds" test "$gone" = yes
check "xscreensaver saw no abnormal exit" bash -c "! grep -qi 'exited abnormally\|crashed\|signal' '$work/daemon.log'"
[ "$failed" -gt 0 ] && cat "$work/daemon.log"
finish
