#!/usr/bin/env bash
# Makes the README's screenshots under a virtual X display (Xvfb with the openbox window
# manager, for title bars): the main window connected to a virtual reader, and the settings
# window, and the RS232 test view showing the reader's token reads. Writes
# docs/screenshots/main-window.png, settings-window.png and rs232-test.png.
#   scripts/screenshots.sh [BUILD_DIR [OUT_DIR]]
#     BUILD_DIR: default build/ (configured and built if needed); OUT_DIR: default docs/screenshots
# Runs the program installed into a temporary folder (cmake --install), as a user would.
# Installs what it needs when missing: xvfb, openbox, xdotool, imagemagick (import, convert),
# x11-utils (xwininfo).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
out=${2:-$top/docs/screenshots}

"$top/scripts/deps.sh" xvfb openbox xdotool imagemagick x11-utils
[ -f "$build/CMakeCache.txt" ] || cmake -S "$top" -B "$build" -G Ninja >/dev/null
cmake --build "$build" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/qk4710-screenshots.XXXXXX")
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Installed as a user's system has it, so the windows carry the program's own icon.
cmake --install "$build" --prefix "$work/inst" >/dev/null

fail() {
  echo "screenshots: $*" >&2
  for log in "$work"/*.log; do echo "--- $log" >&2; tail -20 "$log" >&2; done
  exit 1
}

# wait_window TITLE: prints the id of the program's visible window with exactly that title.
wait_window() {
  local pattern="^${1//./\\.}\$" id
  for _ in $(seq 150); do
    id=$(xdotool search --onlyvisible --pid "$app" --name "$pattern" 2>/dev/null | tail -1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    kill -0 "$app" 2>/dev/null || fail "the utility ended while waiting for \"$1\""
    sleep 0.2
  done
  fail "no window \"$1\" appeared"
}

# shoot WINDOW FILE: the window with its title bar, as the desktop shows it.
shoot() {
  sleep 0.7 # let it paint
  import -silent -frame -window "$1" "$work/shot.png"
  convert "$work/shot.png" -strip "$2"
  echo "wrote $2"
}

# A clean virtual desktop: no display, platform or settings of the caller's.
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR QT_STYLE_OVERRIDE
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_DIRS="$work/inst/share:/usr/local/share:/usr/share"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
exec {fd}>"$work/display"
Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=("$!")
exec {fd}>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
DISPLAY=":$(head -1 "$work/display")"
export DISPLAY
# Title bars with a close button only: both windows shown have no minimize or maximize button
# (openbox draws every button its theme names, whatever the window asks for).
cat >"$work/openbox.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme><name>Clearlooks</name><titleLayout>NLC</titleLayout></theme>
</openbox_config>
XML
openbox --sm-disable --config-file "$work/openbox.xml" >"$work/openbox.log" 2>&1 &
pids+=("$!")
sleep 1

# The virtual reader as COM1; the other COM numbers lead nowhere.
"$work/inst/bin/qk4710-virtual-reader" --link "$work/com1" --tokens 1 >"$work/reader.log" 2>&1 &
pids+=("$!")
for _ in $(seq 50); do [ -e "$work/com1" ] && break; sleep 0.1; done
[ -e "$work/com1" ] || fail "the virtual reader did not start"
export QK4710_COM1="$work/com1" QK4710_COM2=/nonexistent/ttyQK2 QK4710_COM3=/nonexistent/ttyQK3 \
  QK4710_COM4=/nonexistent/ttyQK4

"$work/inst/bin/qk4710-utility" >"$work/utility.log" 2>&1 &
app=$!
pids+=("$app")

# Start-up question: Yes (its default button) searches and finds the virtual reader on COM1.
question=$(wait_window "Search for QK-4710")
xdotool windowactivate --sync "$question" key --clearmodifiers Return
sleep 1
# The result window shares the question's title; its OK appears when the reader is found.
found=""
for _ in $(seq 100); do
  progress=$(xdotool search --onlyvisible --pid "$app" --name "^Search for QK-4710\$" 2>/dev/null |
    tail -1 || true)
  if [ -n "$progress" ] && [ "$progress" != "$question" ]; then
    found=$progress
    break
  fi
  sleep 0.2
done
[ -n "$found" ] || fail "the search result window did not appear"
sleep 4 # the search ends and the four dots have appeared
# OK (Cmd1) sits at 1680,2280 twips, 975 x 375: its centre is at 144,164 pixels.
xdotool mousemove --window "$found" 144 164 click 1
sleep 1

mkdir -p "$out"
main=$(wait_window "QK4710 Utility V1.7 Released:2002/04")
# A click on the window's empty surface gives it the focus (and does nothing else).
xdotool mousemove --window "$main" 230 150 click 1 sleep 0.3 mousemove 0 0
shoot "$main" "$out/main-window.png"

# The settings window from the Setting menu.
xdotool windowactivate --sync "$main" key --clearmodifiers alt+s
settings=$(wait_window "FILE SETTING")
xdotool mousemove 0 0
shoot "$settings" "$out/settings-window.png"

# Abort (Command2 at 2520,4680 twips, 975 x 375) closes it; then Test, RS232 shows the reads.
xdotool mousemove --window "$settings" 200 324 click 1 sleep 0.5
xdotool mousemove --window "$main" 230 150 click 1 sleep 0.3 key --clearmodifiers alt+d sleep 0.5 \
  key r mousemove 0 0
sleep 3.5
shoot "$main" "$out/rs232-test.png"
