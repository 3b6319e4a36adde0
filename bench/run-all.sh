#!/usr/bin/env bash
# Builds (Release) and runs every benchmark; each prints its figures on its last line.
#   bench/run-all.sh [build-dir]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-bench}
"$top/scripts/deps.sh" xvfb # bench-startup runs the windows on a virtual display of its own
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQK4710_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
# The window benchmarks (bench-station-window among them) run on the offscreen platform.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# No benchmark reaches this machine's own serial ports: each maps the COM numbers it uses.
for n in 1 2 3 4; do
  var=QK4710_COM$n
  export "$var=${!var:-/nonexistent/ttyQK$n}"
done
status=0
for bench in $(find "$build/bench" -mindepth 2 -maxdepth 2 -type f -executable \
                 ! -name '*fuzz*' | sort); do
  echo "== $(basename "$bench")"
  "$bench" || { echo "$(basename "$bench") failed" >&2; status=1; }
done
exit $status
