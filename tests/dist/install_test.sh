#!/bin/sh
# Installs the build into a temporary prefix and checks it as a user would meet it: the files
# in their places, a desktop entry that validates, and the launcher starting the demo from a
# read-only copy of the prefix on a private X server, Escape ending it with exit code 0 and
# the working folder left holding only the link to the archive.
#   install_test.sh <cmake> <build-dir> <with-capture: 0|1>
set -u
cmake=$1
build=$2
with_capture=$3

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vortex-install-XXXXXX") || exit 1
xvfb_pid=
demo_pid=
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  chmod -R u+w "$tmp" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

failures=0
check() {  # check <what> <command...>
  what=$1
  shift
  if ! "$@"; then
    echo "FAIL: $what"
    failures=$((failures + 1))
  fi
}
fatal() {
  echo "FAIL: $1"
  [ -f "$tmp/demo.log" ] && sed 's/^/  demo: /' "$tmp/demo.log"
  exit 1
}

# The width and height that a PNG's header gives, as "W H".
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%d %d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}

# Visible windows whose X class is exactly <class>, but not <except>. Names are no use here:
# the windows carry them as UTF-8 text, which xdotool's name search does not read.
find_windows() {  # find_windows <class> <except>
  xdotool search --onlyvisible --class "^$1\$" 2>/dev/null | grep -vx "$2"
}

wait_for_window() {  # wait_for_window <class> <except> <seconds>: prints the window id
  tries=$(($3 * 10))
  while [ "$tries" -gt 0 ]; do
    id=$(find_windows "$1" "$2" | head -n 1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    kill -0 "$demo_pid" 2>/dev/null || return 1
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

press() {  # press <window> <key>: focus the window (no window manager does it) and type
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  xdotool key --clearmodifiers "$2"
}

# --- install ---------------------------------------------------------------------------------
prefix=$tmp/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || {
  cat "$tmp/install.log"
  fatal "cmake --install failed"
}

programs="vortex vortex-c4e vortex-launcher"
[ "$with_capture" = 1 ] && programs="$programs vortex-capture"
for program in $programs; do
  check "bin/$program is installed and executable" test -x "$prefix/bin/$program"
done
check "share/vortex/demo.dat is the built archive" cmp -s "$build/assets/demo.dat" "$prefix/share/vortex/demo.dat"
for size in 48 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x$size/apps/vortex.png
  check "a $size px icon at $icon" test "$(png_size "$icon" 2>/dev/null)" = "$size $size"
done
entry=$prefix/share/applications/vortex.desktop
check "the desktop entry validates" desktop-file-validate "$entry"
check "the desktop entry runs the installed launcher" grep -qxF "Exec=$prefix/bin/vortex-launcher" "$entry"
check "the desktop entry names the themed icon" grep -qx "Icon=vortex" "$entry"

# --- the launcher from a read-only copy ------------------------------------------------------
readonly_prefix=$tmp/readonly
cp -a "$prefix" "$readonly_prefix" || fatal "cannot copy the prefix"
chmod -R a-w "$readonly_prefix"

exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 320x240x24 -nolisten tcp -noreset >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
tries=100
while [ ! -s "$tmp/display" ] && [ "$tries" -gt 0 ]; do
  sleep 0.1
  tries=$((tries - 1))
done
[ -s "$tmp/display" ] || fatal "Xvfb did not start: $(cat "$tmp/xvfb.log")"
DISPLAY=:$(head -n 1 "$tmp/display")
export DISPLAY

cache=$tmp/cache
mkdir "$tmp/home" "$tmp/elsewhere"
export XDG_CACHE_HOME="$cache" HOME="$tmp/home" SDL_AUDIODRIVER=dummy
# Started from another folder: the working folder is the launcher's choice, not the caller's.
(cd "$tmp/elsewhere" && exec "$readonly_prefix/bin/vortex-launcher") >"$tmp/demo.log" 2>&1 &
demo_pid=$!

# The settings dialog (X class "Vortex") comes first, then the demo's window (class "vortex").
dialog=$(wait_for_window Vortex none 30) || fatal "no settings dialog"
sleep 0.3
press "$dialog" Return
window=$(wait_for_window vortex "$dialog" 60) || fatal "no demo window after Return"

# A second start while the demo runs refuses at once and leaves the running one alone.
second=$(timeout 10 "$readonly_prefix/bin/vortex-launcher" 2>&1 </dev/null)
second_code=$?
check "a second launcher refuses while the demo runs (exit $second_code: $second)" \
  test "$second_code" -ne 0 -a -n "$(echo "$second" | grep 'already running')"
check "the first demo keeps running" kill -0 "$demo_pid"

press "$window" Escape
tries=600
while kill -0 "$demo_pid" 2>/dev/null && [ "$tries" -gt 0 ]; do
  sleep 0.1
  tries=$((tries - 1))
done
kill -0 "$demo_pid" 2>/dev/null && fatal "Escape did not end the demo"
wait "$demo_pid"
code=$?
demo_pid=
check "the demo ended with exit code 0 (got $code)" test "$code" -eq 0
check "the demo reported no sanitizer finding" sh -c "! grep -q -e Sanitizer -e 'runtime error' '$tmp/demo.log'"

left=$(cd "$cache/vortex" 2>/dev/null && ls -A)
check "the working folder holds only demo.dat (holds: $left)" test "$left" = "demo.dat"
check "demo.dat there links to the installed archive" \
  test "$(readlink "$cache/vortex/demo.dat")" = "$(cd "$readonly_prefix/share/vortex" && pwd -P)/demo.dat"
check "nothing was written where the launcher was started" test -z "$(ls -A "$tmp/elsewhere")"

if [ "$failures" -ne 0 ]; then
  sed 's/^/  demo: /' "$tmp/demo.log"
  exit 1
fi
echo "install test passed"
