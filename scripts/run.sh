#!/usr/bin/env bash
# Installs what is missing, builds, and starts the utility. Without QK4710_COM1 set (no real
# reader named), a virtual reader is started on a pseudo-terminal and mapped to COM1, so every
# window can be tried without hardware; it sends a token read every few seconds.
#   scripts/run.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"
"$top/scripts/deps.sh"
cmake -S "$top" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j"$(nproc)"

reader_pid=""
cleanup() { [ -n "$reader_pid" ] && kill "$reader_pid" 2>/dev/null || true; }
trap cleanup EXIT

if [ -z "${QK4710_COM1:-}" ]; then
  link="${XDG_RUNTIME_DIR:-/tmp}/qk4710-virtual-reader-$$"
  log="${XDG_RUNTIME_DIR:-/tmp}/qk4710-virtual-reader-$$.log"
  "$build/tools/virtual-reader/qk4710-virtual-reader" --link "$link" --tokens 5 >"$log" 2>&1 &
  reader_pid=$!
  for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
  [ -e "$link" ] || { echo "the virtual reader did not start; see $log" >&2; exit 1; }
  export QK4710_COM1="$link"
  echo "Virtual reader on $link (COM1), log: $log"
fi
"$build/src/qk4710-utility" "$@"
