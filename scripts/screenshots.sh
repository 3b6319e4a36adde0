#!/usr/bin/env bash
# Makes the README's screenshots under a virtual X display (Xvfb with the openbox window
# manager, for title bars), and checks on the way what only a real window manager shows:
#   startup-question.png   the start-up question, its whole title in view
#   main-window.png        the main window connected to a virtual reader (Return pressed OK in
#                          the search result), with the program's icon in its title bar
#   settings-window.png    the settings window
#   settings-above-main.png, user-setting-above-main.png
#                          "FILE SETTING" and "User Setting" still above the main window after a
#                          click on it (checked in the window manager's stacking order, as for
#                          the search result)
#   rs232-test.png         the RS232 test view showing the reader's token reads
#   startup-question-zh_CN.png, main-window-zh_CN.png (in its RS232 view),
#   settings-window-zh_CN.png
#                          the same windows under LANG=zh_CN.UTF-8
#   station-en.png, station-zh_CN.png
#                          qk4710-station at work on twelve virtual readers at mixed results
# Fixed-size windows are checked to offer no maximize action (openbox's allowed actions).
#   scripts/screenshots.sh [BUILD_DIR [OUT_DIR]]
#     BUILD_DIR: default build/ (configured and built if needed); OUT_DIR: default docs/screenshots
# Runs the program from the build tree: its icon is compiled in.
# Installs what it needs when missing: xvfb, openbox, xdotool, imagemagick (import, convert),
# x11-utils (xwininfo, xprop).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# Absolute: the Wayland part runs from a folder of its own.
build=$(realpath -m "${1:-$top/build}")
out=$(realpath -m "${2:-$top/docs/screenshots}")

"$top/scripts/deps.sh" xvfb openbox xdotool imagemagick x11-utils
[ -f "$build/CMakeCache.txt" ] || cmake -S "$top" -B "$build" -G Ninja >/dev/null
cmake --build "$build" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/qk4710-screenshots.XXXXXX")
pids=()
folders=("$work")
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "${folders[@]}"
}
trap cleanup EXIT


fail() {
  echo "screenshots: $*" >&2
  for log in "$work"/*.log; do echo "--- $log" >&2; tail -20 "$log" >&2; done
  exit 1
}

# wait_window TITLE: prints the id of the program's visible window with exactly that title.
wait_window() {
  local pattern="^${1//./\\.}\$" id
  for _ in $(seq 150); do
    id=$(xdotool search --all --onlyvisible --pid "$app" --name "$pattern" 2>/dev/null | tail -1 || true)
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

# shoot_pair BELOW ABOVE FILE: the part of the screen holding both windows.
shoot_pair() {
  sleep 0.7
  local left=10000 top=10000 right=0 bottom=0 x y w h
  for id in "$1" "$2"; do
    eval "$(xdotool getwindowgeometry --shell "$(frame_of "$id")" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    x=$X y=$Y w=$WIDTH h=$HEIGHT
    ((x < left)) && left=$x
    ((y < top)) && top=$y
    ((x + w > right)) && right=$((x + w))
    ((y + h > bottom)) && bottom=$((y + h))
  done
  import -silent -window root -crop "$((right - left))x$((bottom - top))+$left+$top" "$work/shot.png"
  convert "$work/shot.png" +repage -strip "$3"
  echo "wrote $3"
}

# frame_of WINDOW: the window manager's frame around a client window (its child of the root).
frame_of() {
  local id=$1 parent
  while :; do
    parent=$(xwininfo -id "$id" -tree | sed -n 's/^  Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    [ -z "$parent" ] && break
    [ "$(printf '%d' "$parent")" -eq "$(printf '%d' "$root")" ] && break
    id=$parent
  done
  echo "$id"
}

# check_above ABOVE BELOW WHAT: the window manager stacks ABOVE over BELOW.
check_above() {
  local stacking above below
  stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/^[^#]*# //; s/,//g')
  above=$(printf '0x%x' "$1")
  below=$(printf '0x%x' "$2")
  local i=0 at_above=-1 at_below=-1
  for w in $stacking; do
    [ "$(printf '%d' "$w")" -eq "$(printf '%d' "$above")" ] && at_above=$i
    [ "$(printf '%d' "$w")" -eq "$(printf '%d' "$below")" ] && at_below=$i
    i=$((i + 1))
  done
  # _NET_CLIENT_LIST_STACKING lists bottom to top.
  if [ "$at_below" -lt 0 ] || [ "$at_above" -le "$at_below" ]; then
    fail "$3: not above the main window after a click on it (stacking: $stacking)"
  fi
  echo "ok: $3 stays above the main window"
}

# check_no_maximize WINDOW WHAT: the window manager offers no maximize action for it.
check_no_maximize() {
  local actions
  actions=$(xprop -id "$1" _NET_WM_ALLOWED_ACTIONS)
  if grep -q MAXIMIZE <<<"$actions"; then
    fail "$2 can be maximized: $actions"
  fi
  echo "ok: $2 offers no maximize"
}

# A clean virtual desktop: no display, platform or settings of the caller's.
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR QT_STYLE_OVERRIDE
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
exec {fd}>"$work/display"
Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=("$!")
exec {fd}>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
DISPLAY=":$(head -1 "$work/display")"
export DISPLAY
root=$(xwininfo -root | sed -n 's/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p')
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
"$build/tools/virtual-reader/qk4710-virtual-reader" --link "$work/com1" --tokens 1 >"$work/reader.log" 2>&1 &
pids+=("$!")
for _ in $(seq 50); do [ -e "$work/com1" ] && break; sleep 0.1; done
[ -e "$work/com1" ] || fail "the virtual reader did not start"
export QK4710_COM1="$work/com1" QK4710_COM2=/nonexistent/ttyQK2 QK4710_COM3=/nonexistent/ttyQK3 \
  QK4710_COM4=/nonexistent/ttyQK4

"$build/src/qk4710-utility" >"$work/utility.log" 2>&1 &
app=$!
pids+=("$app")

# Start-up question: its whole title shows. Yes (its default button) searches and finds the
# virtual reader on COM1.
mkdir -p "$out"
question=$(wait_window "Search for QK-4710")
xdotool mousemove 0 0
shoot "$question" "$out/startup-question.png"
check_no_maximize "$question" "the start-up question"
xdotool windowactivate --sync "$question" key --clearmodifiers Return
sleep 1
# The result window shares the question's title; its OK appears when the reader is found.
found=""
for _ in $(seq 100); do
  progress=$(xdotool search --all --onlyvisible --pid "$app" --name "^Search for QK-4710\$" 2>/dev/null |
    tail -1 || true)
  if [ -n "$progress" ] && [ "$progress" != "$question" ]; then
    found=$progress
    break
  fi
  sleep 0.2
done
[ -n "$found" ] || fail "the search result window did not appear"
sleep 4 # the search ends and the four dots have appeared
main=$(wait_window "QK4710 Utility V1.7 Released:2002/04")
xdotool mousemove --window "$main" 12 300 click 1 sleep 0.5 mousemove 0 0
check_above "$found" "$main" "the search result"
# Return presses its OK (Cmd1), which closes it.
xdotool windowactivate --sync "$found" sleep 0.5 key --clearmodifiers Return
sleep 1
if [ -n "$(xdotool search --all --onlyvisible --pid "$app" --name "^Search for QK-4710\$" 2>/dev/null)" ]; then
  fail "Return did not press OK in the search result"
fi
echo "ok: Return pressed OK in the search result"

main=$(wait_window "QK4710 Utility V1.7 Released:2002/04")
check_no_maximize "$main" "the main window"
xprop -id "$main" _NET_WM_ICON | grep -q "Icon (16 x 16)" || fail "the main window has no icon"
echo "ok: the main window has its icon"
# A click on the window's empty surface gives it the focus (and does nothing else).
xdotool mousemove --window "$main" 230 150 click 1 sleep 0.3 mousemove 0 0
shoot "$main" "$out/main-window.png"

# The settings window from the Setting menu; a click on the main window leaves it above.
xdotool windowactivate --sync "$main" key --clearmodifiers alt+s
settings=$(wait_window "FILE SETTING")
xdotool mousemove 0 0
shoot "$settings" "$out/settings-window.png"
check_no_maximize "$settings" "FILE SETTING"
xdotool mousemove --window "$main" 12 300 click 1 sleep 0.5 mousemove 0 0
check_above "$settings" "$main" "FILE SETTING"
shoot_pair "$main" "$settings" "$out/settings-above-main.png"

# Abort (Command2 at 2520,4680 twips, 975 x 375) closes it; then Test, RS232 shows the reads.
xdotool mousemove --window "$settings" 200 324 click 1 sleep 0.5
xdotool mousemove --window "$main" 230 150 click 1 sleep 0.3 key --clearmodifiers alt+d sleep 0.5 \
  key r mousemove 0 0
sleep 3.5
shoot "$main" "$out/rs232-test.png"

# File > Search Device, No: "User Setting"; a click on the main window leaves it above.
xdotool windowactivate --sync "$main" key --clearmodifiers alt+f sleep 0.3 key s sleep 0.2 key s sleep 0.2 key Return
again=$(wait_window "Search for QK-4710")
xdotool windowactivate --sync "$again" sleep 0.5 key --clearmodifiers n
user=$(wait_window "User Setting")
check_no_maximize "$user" "User Setting"
xdotool mousemove --window "$main" 12 300 click 1 sleep 0.5 mousemove 0 0
check_above "$user" "$main" "User Setting"
shoot_pair "$main" "$user" "$out/user-setting-above-main.png"

# The windows in Simplified Chinese: the utility started again under a zh_CN locale. A window is
# found by its title as translations/qk4710-utility_zh_CN.ts gives it (the English one while a
# text has no translation).
zh_cn() {
  python3 - "$top/translations/qk4710-utility_zh_CN.ts" "$1" <<'PY'
import sys, xml.etree.ElementTree as ET
ts, source = sys.argv[1:]
for message in ET.parse(ts).getroot().iter('message'):
    translation = message.find('translation')
    if (message.findtext('source') == source and translation is not None and translation.text
            and translation.get('type') is None):
        print(translation.text)
        sys.exit()
print(source)
PY
}
# wait_title TITLE: as wait_window, by the title as the window manager shows it
# (_NET_WM_NAME): a title that is not Latin-1 reaches WM_NAME, which xdotool matches, garbled.
wait_title() {
  local id
  for _ in $(seq 150); do
    for id in $(xdotool search --all --onlyvisible --pid "$app" 2>/dev/null); do
      if [ "$(LC_ALL=C.UTF-8 xprop -id "$id" -notype _NET_WM_NAME 2>/dev/null)" = "_NET_WM_NAME = \"$1\"" ]; then
        echo "$id"
        return 0
      fi
    done
    kill -0 "$app" 2>/dev/null || fail "the utility ended while waiting for \"$1\""
    sleep 0.2
  done
  fail "no window \"$1\" appeared"
}
kill "$app"
wait "$app" 2>/dev/null || true
LANGUAGE= LC_ALL= LC_MESSAGES= LANG=zh_CN.UTF-8 "$build/src/qk4710-utility" >"$work/utility-zh_CN.log" 2>&1 &
app=$!
pids+=("$app")
question=$(wait_title "$(zh_cn "Search for QK-4710")")
xdotool mousemove 0 0
shoot "$question" "$out/startup-question-zh_CN.png"
xdotool windowactivate --sync "$question" key --clearmodifiers Return
sleep 5 # the search finds the reader on COM1 and its result window shows OK
main=$(wait_title "$(zh_cn "QK4710 Utility V1.7 Released:2002/04")")
found=$(wait_title "$(zh_cn "Search for QK-4710")") # the question is gone: the search result
xdotool windowactivate --sync "$found" sleep 0.5 key --clearmodifiers Return
sleep 1
# Test, RS232: the reader's reads in the test view.
xdotool mousemove --window "$main" 230 150 click 1 sleep 0.3 key --clearmodifiers alt+d sleep 0.5 \
  key r mousemove 0 0
sleep 3.5
shoot "$main" "$out/main-window-zh_CN.png"
xdotool windowactivate --sync "$main" key --clearmodifiers alt+s
settings=$(wait_title "$(zh_cn "FILE SETTING")")
xdotool mousemove 0 0
shoot "$settings" "$out/settings-window-zh_CN.png"

# The station at work: twelve virtual readers at mixed results, watched through links as
# plugged-in adapters are, the record a file of its own; one path that is no serial device.
kill "$app"
wait "$app" 2>/dev/null || true
# station_shot LANG FILE: the station started under LANG, Start pressed, the readers plugged in.
station_shot() {
  local lang=$1 file=$2 dir ports=() readers=() i behaviour baud
  dir=$(mktemp -d /tmp/qkst.XXXX) # short: the paths show in the table
  folders+=("$dir")
  printf '1b 1d 00 10 1d 06 00 00 00 10 01 51 ff ff ff ff ff ff 00 ff ff ff ff ff ff ff 00 ff ff ff ff ff ff ff\r\n' \
    >"$dir/door-19200.set"
  # reader N: behaviour and rate. The silent one comes first and is still searched for (ten
  # attempts of 800 ms) when the picture is taken; every other one has its result by then.
  local plan=(silent:9600 normal:9600 normal:1200 noack:9600 normal:19200 anyrate:9600
              normal:2400 lateack:9600 normal:9600 noack:1200 normal:4800 unacked:9600)
  for i in "${!plan[@]}"; do ports+=(--port "$dir/reader$((i + 1))"); done
  : >"$dir/not-a-port" # a path that is no serial device: serial-error
  ln -s "$dir/not-a-port" "$dir/reader13"
  ports+=(--port "$dir/reader13")
  QK4710_OPERATOR=ann LANGUAGE= LC_ALL= LC_MESSAGES= LANG=$lang \
    "$build/src/qk4710-station" "$dir/door-19200.set" "${ports[@]}" --batch B-2027-01 \
    --record "$dir/record.sqlite" >"$work/station-$lang.log" 2>&1 &
  app=$!
  pids+=("$app")
  local window
  window=$(wait_window "QK4710 Station")
  xdotool windowsize --sync "$window" 1000 720 windowmove "$window" 0 0
  xdotool windowactivate --sync "$window" key --clearmodifiers F5
  for i in "${!plan[@]}"; do
    behaviour=${plan[i]%:*} baud=${plan[i]#*:}
    "$build/tools/virtual-reader/qk4710-virtual-reader" --behaviour "$behaviour" --baud "$baud" \
      --ack-delay 900 --link "$dir/reader$((i + 1))" >"$work/station-reader$i-$lang.log" 2>&1 &
    readers+=("$!")
    pids+=("$!")
    sleep 0.3
  done
  sleep 2.5 # every other result in (the late acknowledgement, the confirmations)
  xdotool mousemove 0 0
  shoot "$window" "$file"
  kill "$app" "${readers[@]}" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
}
station_shot en_US.UTF-8 "$out/station-en.png"
station_shot zh_CN.UTF-8 "$out/station-zh_CN.png"

# Under Wayland (Weston, headless; Qt draws the title bars): the main window in its RS232 view,
# "FILE SETTING" and "User Setting", shown by the test build's window program.
if [ -x "$build/tests/app/a11y_windows" ]; then
  "$top/scripts/deps.sh" weston
  shots="$work/wayland"
  mkdir -p "$shots"
  (cd "$shots" && QK4710_WESTON_SCREENSHOTS=1 QK4710_COM1=/nonexistent/ttyQK1 \
     QK4710_COM2=/nonexistent/ttyQK2 QK4710_COM3=/nonexistent/ttyQK3 \
     QK4710_COM4=/nonexistent/ttyQK4 "$top/tests/app/under-weston.sh" sh -c \
     '"$1" >/dev/null 2>&1 & shown=$!; sleep 2; weston-screenshooter; kill $shown' \
     sh "$build/tests/app/a11y_windows") >"$work/wayland.log" 2>&1 || fail "the Wayland screenshot failed"
  shot=$(ls "$shots"/wayland-screenshot-*.png 2>/dev/null | head -1)
  [ -n "$shot" ] || fail "weston-screenshooter wrote no picture"
  mv "$shot" "$out/wayland-windows.png"
  echo "ok: $out/wayland-windows.png"
fi

# Each window under each font setup of the fit test (one CJK face alone, DejaVu alone, 120 dpi,
# a 12 pt desktop font): docs/screenshots/fonts/fonts-SETUP-WINDOW.png.
if [ -x "$build/tests/ui/tst_fontfit" ]; then
  mkdir -p "$out/fonts"
  QK4710_SCREENSHOT_DIR="$out/fonts" ctest --test-dir "$build" -R '^tst_fontfit_' >"$work/fonts.log" 2>&1 ||
    fail "the text-fit test failed while taking its pictures"
  echo "ok: $(ls "$out/fonts" | wc -l) pictures in $out/fonts"
fi
