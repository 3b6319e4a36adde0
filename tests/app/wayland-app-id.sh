#!/bin/sh
# The utility (or the station) under Wayland (run by under-weston.sh) names itself by its
# desktop entry's id, so the desktop matches its windows to the menu entry and icon. COM1..COM4
# lead nowhere.
#   wayland-app-id.sh PROGRAM [APP-ID]   (default org.qk4710.Utility)
program=$1
id=${2:-org.qk4710.Utility}
log=$(mktemp)
QK4710_COM1=/nonexistent/ttyQK1 QK4710_COM2=/nonexistent/ttyQK2 \
QK4710_COM3=/nonexistent/ttyQK3 QK4710_COM4=/nonexistent/ttyQK4 \
WAYLAND_DEBUG=client timeout 5 "$program" >"$log" 2>&1
status=$?
if grep -q "set_app_id(\"$id\")" "$log" && [ "$status" -eq 124 ]; then
  echo "PASS app id $id, still running after 5 s"
  rm -f "$log"; exit 0
fi
echo "FAIL: status $status (124 = still running at the end), app ids seen:"
grep -o 'set_app_id([^)]*)' "$log"; grep -i 'error' "$log" | head
rm -f "$log"; exit 1
