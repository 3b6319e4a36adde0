#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite with ctest.
#   scripts/test.sh             normal build in build/
#   scripts/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/
#   scripts/test.sh --thread    ThreadSanitizer in build-tsan/
#   QK4710_BUILD_DIR=DIR scripts/test.sh    build in DIR (DIR-asan, DIR-tsan with the options)
# Run it as yourself, not with sudo: it calls sudo for the installs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QK4710_BUILD_DIR:-$top/build}
options=()
ctest_options=()
if [ "${1:-}" = "--sanitize" ]; then
  build="${QK4710_BUILD_DIR:-$top/build}-asan"
  options+=(-DQK4710_SANITIZE=ON)
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/tests/lsan.supp:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
elif [ "${1:-}" = "--thread" ]; then
  build="${QK4710_BUILD_DIR:-$top/build}-tsan"
  options+=(-DQK4710_TSAN=ON -DQK4710_BUILD_BENCH=OFF)
  # A report fails the test through its exit status.
  export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$top/tests/tsan.supp:exitcode=66}
  # Left out: the tests that start programs (the command line, which runs no threads, the runs
  # as another user, the busy port's holder, the shared record's stations): ThreadSanitizer does
  # not follow a fork from a process with threads (tests/support/Sanitizers.h skips the few
  # such checks in the other tests).
  # And those under Weston: Qt 6.4's Wayland plugin, not built for ThreadSanitizer, frees its
  # display's event queue before its last unlock (reported as a use after free at exit).
  ctest_options+=(-E "^(tst_cli|tst_permission|tst_busyport|tst_recordshared)" -LE wayland)
fi
# shellcheck source=scripts/build-dir.sh
. "$top/scripts/build-dir.sh"
check_build_dir "$build" scripts/test.sh
"$top/scripts/deps.sh"
cmake -S "$top" -B "$build" -G Ninja "${options[@]}"
cmake --build "$build" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
status=0
ctest --test-dir "$build" --output-on-failure -j"$(( $(nproc) > 4 ? 4 : $(nproc) ))" \
  "${ctest_options[@]}" || status=$?
# As a normal user some checks cannot run (another user's rights, device nodes): say how many.
if [ "$(id -u)" -ne 0 ] && [ -f "$build/Testing/Temporary/LastTest.log" ]; then
  root_only=$(grep -c '^SKIP .*needs root' "$build/Testing/Temporary/LastTest.log" || true)
  if [ "${root_only:-0}" -gt 0 ]; then
    echo "$root_only checks need root and were skipped; to run them too:" \
      "sudo env QK4710_BUILD_DIR=/var/tmp/qk4710-root-build scripts/test.sh $*"
  fi
fi
exit "$status"
