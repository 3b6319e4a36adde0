#!/bin/sh
# The windows' names as a screen reader gets them over AT-SPI, on a session bus of its own
# (run under under-weston.sh). COM1..COM4 lead nowhere.
#   atspi-names.sh WINDOWS-PROGRAM
command -v dbus-run-session >/dev/null || { echo "skipped: dbus-run-session is not installed (dbus-daemon)"; exit 77; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is not installed"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
exec dbus-run-session -- sh -c '
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
  export QK4710_COM1=/nonexistent/ttyQK1 QK4710_COM2=/nonexistent/ttyQK2
  export QK4710_COM3=/nonexistent/ttyQK3 QK4710_COM4=/nonexistent/ttyQK4
  fifo=$(mktemp -u); mkfifo "$fifo"
  "$1" --search-windows --station >"$fifo" &
  program=$!
  read -r shown <"$fifo"; rm -f "$fifo"
  /usr/bin/python3 "$2" qk4710-a11y-windows
  status=$?
  kill $program 2>/dev/null; wait $program 2>/dev/null
  exit $status
' sh "$1" "$here/atspi-names.py"
