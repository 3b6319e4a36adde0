#!/usr/bin/env bash
# Installs what is missing for running, builds the programs, and starts the utility. Without QK4710_COM1 set (no real
# reader named), a virtual reader is started on a pseudo-terminal and mapped to COM1, and
# COM2..COM4 (unless set) to paths with no device, so every window can be tried without
# hardware and nothing else is opened; the reader sends a token read every few seconds.
# Run it as yourself, not with sudo: it calls sudo for the installs.
#   scripts/run.sh [utility options]
#   QK4710_BUILD_DIR=DIR scripts/run.sh     build in DIR instead of build/
# The virtual reader's log is kept in the build folder (virtual-reader.log, replaced each run).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QK4710_BUILD_DIR:-$top/build}
# shellcheck source=scripts/build-dir.sh
. "$top/scripts/build-dir.sh"
check_build_dir "$build" scripts/run.sh
"$top/scripts/deps.sh" --run
cmake -S "$top" -B "$build" -G Ninja >/dev/null
# The programs only; scripts/test.sh builds the tests and benchmarks in the same folder.
cmake --build "$build" -j"$(nproc)" --target qk4710-utility qk4710 qk4710-virtual-reader

reader_pid=""
run_dir=""
cleanup() {
  # A reader plugged back in by hand records itself in the pid file too (see the README).
  if [ -n "$run_dir" ] && [ -f "$run_dir/com1.pid" ]; then
    pid=$(cat "$run_dir/com1.pid" 2>/dev/null || true)
    if [ "$pid" != "$reader_pid" ] && [ -n "$pid" ] &&
       grep -qa qk4710-virtual-reader "/proc/$pid/cmdline" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
    fi
  fi
  if [ -n "$reader_pid" ]; then
    kill "$reader_pid" 2>/dev/null || true
    wait "$reader_pid" 2>/dev/null || true # it removes its link as it ends
  fi
  [ -n "$run_dir" ] && rm -rf "$run_dir"
  return 0
}
trap cleanup EXIT

if [ -z "${QK4710_COM1:-}" ]; then
  # The link in a folder of this run's own, gone at the end; the log beside the build.
  run_dir=$(mktemp -d "${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}/qk4710-run.XXXXXX")
  link="$run_dir/com1"
  log="$build/virtual-reader.log"
  "$build/tools/virtual-reader/qk4710-virtual-reader" --link "$link" --tokens 5 >"$log" 2>&1 &
  reader_pid=$!
  echo "$reader_pid" >"$run_dir/com1.pid"
  for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
  [ -e "$link" ] || { echo "the virtual reader did not start; see $log" >&2; exit 1; }
  export QK4710_COM1="$link"
  # With no reader named, the search stays on the virtual one: COM2..COM4 not named by the caller
  # lead nowhere, never to this machine's own serial ports (ttyS* may be its console).
  for n in 2 3 4; do
    variable="QK4710_COM$n"
    [ -n "${!variable:-}" ] || export "$variable=$run_dir/no-device-com$n"
  done
  echo "Virtual reader on $link (COM1); COM2..COM4 lead nowhere unless set; log: $log"
  echo "Its process id is in $run_dir/com1.pid (to unplug it: see the README)"
fi
status=0
"$build/src/qk4710-utility" "$@" || status=$?
exit "$status"
