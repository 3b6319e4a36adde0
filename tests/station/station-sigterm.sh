#!/bin/sh
# qk4710-station as a process (run under under-weston.sh): Start pressed over AT-SPI, as a
# screen reader's user presses it; SIGTERM once the reader has taken the settings (it
# acknowledges them late). That job finishes and is recorded, the program exits 0 (nothing was
# left half-done) and leaves no lock file. COM1..COM4 lead nowhere.
#   station-sigterm.sh STATION VIRTUAL-READER
command -v dbus-run-session >/dev/null || { echo "skipped: dbus-run-session is not installed (dbus-daemon)"; exit 77; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "skipped: python3-pyatspi is not installed"; exit 77; }
command -v sqlite3 >/dev/null || { echo "skipped: sqlite3 is not installed"; exit 77; }
station=$1
reader=$2
dir=$(mktemp -d "${TMPDIR:-/tmp}/qk4710-sigterm.XXXXXX") || exit 1
trap 'kill $readerpid 2>/dev/null; rm -rf "$dir"' EXIT
printf '1b 1d 00 10 1d 06 00 00 00 10 01 51 ff ff ff ff ff ff 00 ff ff ff ff ff ff ff 00 ff ff ff ff ff ff ff\r\n' >"$dir/door.set"
"$reader" --behaviour lateack --ack-delay 1200 --link "$dir/reader" >"$dir/reader.log" 2>&1 &
readerpid=$!
for _ in $(seq 100); do [ -e "$dir/reader" ] && break; sleep 0.05; done
[ -e "$dir/reader" ] || { echo "FAIL: the virtual reader did not start"; exit 1; }
device=$(head -1 "$dir/reader.log")
export HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" QK4710_STATION=bench-7
export QK4710_COM1=/nonexistent/ttyQK1 QK4710_COM2=/nonexistent/ttyQK2
export QK4710_COM3=/nonexistent/ttyQK3 QK4710_COM4=/nonexistent/ttyQK4
dbus-run-session -- sh -c '
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
  "$1" "$2/door.set" --port "$2/reader" --batch B-9 --record "$2/record.sqlite" >"$2/station.log" 2>&1 &
  program=$!
  /usr/bin/python3 - <<"PY" || { kill -9 $program; exit 1; }
import sys, time, pyatspi
def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)
deadline = time.time() + 20
while time.time() < deadline:
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "qk4710-station":
            for node in walk(app):
                if node.getRoleName() == "push button" and node.name == "Start":
                    node.queryAction().doAction(0)
                    print("pressed Start")
                    sys.exit(0)
    time.sleep(0.2)
print("FAIL: no button Start over AT-SPI")
sys.exit(1)
PY
  for _ in $(seq 200); do grep -q "configuration taken" "$2/reader.log" && break; sleep 0.05; done
  grep -q "configuration taken" "$2/reader.log" || { echo "FAIL: the reader got no settings"; kill -9 $program; exit 1; }
  wc -l <"$2/reader.log" >"$2/before"
  kill -TERM $program
  echo "SIGTERM sent"
  wait $program
  echo "status $?" >"$2/status"
' sh "$station" "$dir" || { cat "$dir/station.log"; exit 1; }
failures=0
check() { # WHAT CONDITION...
  what=$1; shift
  if "$@"; then echo "PASS $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}
check "exit status 0 ($(cat "$dir/status"))" [ "$(cat "$dir/status")" = "status 0" ]
rows=$(sqlite3 "$dir/record.sqlite" "SELECT program, station, batch, status, device FROM qk4710_record")
check "the finished job on record ($rows)" [ "$rows" = "qk4710-station|bench-7|B-9|ok|$dir/reader" ]
check "the reader configured once" [ "$(grep -c "configuration taken" "$dir/reader.log")" = 1 ]
late_ack() { tail -n +"$(($(cat "$dir/before") + 1))" "$dir/reader.log" | grep -q "answered AA late"; }
check "the acknowledgement went out after SIGTERM" late_ack
lock=/var/lock/LCK..$(echo "${device#/dev/}" | tr / _)
check "no lock file left ($lock)" [ ! -e "$lock" ]
[ $failures -eq 0 ] || { echo "--- station"; cat "$dir/station.log"; echo "--- reader"; cat "$dir/reader.log"; }
exit $((failures > 0))
