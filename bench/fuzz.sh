#!/usr/bin/env bash
# Builds a libFuzzer target with clang, ASan and UBSan, and runs it for a while.
#   bench/fuzz.sh <target> [seconds]      e.g. bench/fuzz.sh fuzz-receive 600
# Targets live in bench/fuzz-*/; crashes land in build-fuzz/artifacts/.
set -euo pipefail
target=${1:?usage: bench/fuzz.sh <target> [seconds]}
seconds=${2:-60}
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-fuzz"
command -v clang++ >/dev/null || { echo "clang++ is needed (apt-get install clang)" >&2; exit 1; }
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQK4710_FUZZ=ON -DQK4710_SANITIZE=ON \
  -DQK4710_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target "$target" -j"$(nproc)"
mkdir -p "$build/artifacts" "$build/corpus-$target"
seeds="$top/bench/$target/seeds"
dirs=("$build/corpus-$target")
[ -d "$seeds" ] && dirs+=("$seeds")
QT_QPA_PLATFORM=offscreen "$build/bench/$target/$target" -max_total_time="$seconds" \
  -artifact_prefix="$build/artifacts/" -print_final_stats=1 "${dirs[@]}"
echo "$target: no crash in $seconds s"
