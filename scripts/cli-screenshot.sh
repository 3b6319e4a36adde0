#!/usr/bin/env bash
# Makes the README's picture of qk4710's live table: twelve virtual readers at mixed rates (one
# silent, one that takes the settings without acknowledging them) written at once in a terminal
# (tmux); the screen is captured halfway and drawn to docs/screenshots/cli-live-table.png.
#   scripts/cli-screenshot.sh [BUILD_DIR [OUT_DIR]]
#     BUILD_DIR: default build/ (configured and built if needed); OUT_DIR: default docs/screenshots
# Installs what it needs when missing: tmux, imagemagick, fonts-dejavu-core.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
out=${2:-$top/docs/screenshots}

"$top/scripts/deps.sh" tmux imagemagick fonts-dejavu-core
[ -f "$build/CMakeCache.txt" ] || cmake -S "$top" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target qk4710 qk4710-virtual-reader >/dev/null
build=$(cd "$build" && pwd)
cli=$build/src/cli/qk4710
reader=$build/tools/virtual-reader/qk4710-virtual-reader

work=$(mktemp -d "${TMPDIR:-/tmp}/qk4710-cli-shot.XXXXXX")
session=qk4710-shot-$$
pids=()
cleanup() {
  tmux kill-session -t "$session" 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

rates=(9600 1200 19200 57600 115200 38400 4800 2400 600 300 9600 19200)
ports=()
for i in "${!rates[@]}"; do
  behaviour=normal
  [ "$i" -eq 5 ] && behaviour=silent
  [ "$i" -eq 8 ] && behaviour=noack
  "$reader" --baud "${rates[i]}" --behaviour "$behaviour" --link "$work/ttyUSB$i" \
    >"$work/reader$i.log" 2>&1 &
  pids+=($!)
  ports+=(--port "$work/ttyUSB$i")
done
for i in "${!rates[@]}"; do
  for _ in $(seq 50); do [ -e "$work/ttyUSB$i" ] && break; sleep 0.1; done
done
# COM1..COM4 name nothing: the readers are given by their paths.
export QK4710_COM1=/nonexistent/1 QK4710_COM2=/nonexistent/2 QK4710_COM3=/nonexistent/3 \
       QK4710_COM4=/nonexistent/4
"$cli" make --baud 19200 --prefix AB --delimiter cr -o "$work/door.set"

# Shown in the picture as a user would type it; the paths are shortened to /dev/ttyUSB<n>.
tmux new-session -d -s "$session" -x 100 -y 26 \
  "cd '$work' && '$cli' write door.set ${ports[*]}; sleep 60"
sleep 4.3
tmux capture-pane -p -t "$session" >"$work/screen.txt"
{
  echo "\$ qk4710 write door.set \$(printf -- '--port /dev/ttyUSB%d ' {0..11})"
  sed -e "s|$work/ttyUSB|/dev/ttyUSB|g" -e 's/[[:space:]]*$//' "$work/screen.txt" |
    sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
} >"$work/shown.txt"

mkdir -p "$out"
# A 15-point DejaVu Sans Mono cell is 9 x 18 pixels.
columns=$(awk '{ if (length > n) n = length } END { print n }' "$work/shown.txt")
lines=$(wc -l <"$work/shown.txt")
convert -size "$((columns * 9 + 28))x$((lines * 18 + 28))" xc:'#1d1f21' \
  -font DejaVu-Sans-Mono -pointsize 15 -fill '#d8d8d8' \
  -annotate +14+28 "$(sed 's/%/%%/g' "$work/shown.txt")" -strip "$out/cli-live-table.png"
echo "wrote $out/cli-live-table.png"
