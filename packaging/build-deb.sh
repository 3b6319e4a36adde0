#!/usr/bin/env bash
# Builds the Debian package in one step: installs the missing build packages, configures a
# Release build without tests and benchmarks, and runs CPack.
#   packaging/build-deb.sh [BUILD_DIR]      (default: build-deb/)
# Prints the path of the .deb; install it with: sudo apt install ./<that path>
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-deb}
"$top/scripts/deps.sh" dpkg-dev file
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQK4710_SANITIZE=OFF \
  -DQK4710_BUILD_TESTS=OFF -DQK4710_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G DEB) | sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p'
