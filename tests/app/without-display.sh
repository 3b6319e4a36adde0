#!/bin/sh
# qk4710-utility without a display: a plain message and status 1, not Qt's plugin abort.
# A platform chosen by the user (-platform, QT_QPA_PLATFORM) is Qt's to start.
program=$1
# The advice names the command line where it is: beside the program in a build tree (its cli/
# folder), relative to the current folder below it, or just qk4710 when that is on PATH.
bin=$(cd "$(dirname "$program")" && pwd)
program=$bin/$(basename "$program")
away=$(mktemp -d) # a current folder outside the build: the path is shown whole
cd "$away" || exit 1
needs="qk4710-utility needs a graphical desktop: DISPLAY and WAYLAND_DISPLAY are not set. The command line qk4710 does the same work without one"
expected="$needs ($bin/cli/qk4710 --help)."
fail=0
# No run below gets as far as a port; were one to, it would find none.
export QK4710_COM1=/nonexistent/ttyQK1 QK4710_COM2=/nonexistent/ttyQK2 \
  QK4710_COM3=/nonexistent/ttyQK3 QK4710_COM4=/nonexistent/ttyQK4

check() { # name, expected status, expected output pattern, command...
  name=$1 status=$2 pattern=$3
  shift 3
  output=$("$@" 2>&1)
  got=$?
  if [ "$got" -ne "$status" ] || ! printf '%s\n' "$output" | grep -qF -- "$pattern"; then
    printf 'FAIL %s: status %s (expected %s), output:\n%s\n' "$name" "$got" "$status" "$output"
    fail=1
  else
    printf 'PASS %s\n' "$name"
  fi
}

check "nothing set" 1 "$expected" \
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program"
check "both empty" 1 "$expected" \
  env -u QT_QPA_PLATFORM DISPLAY= WAYLAND_DISPLAY= "$program"
# The whole message and nothing else.
output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" 2>&1)
[ "$output" = "$expected" ] || { printf 'FAIL exact text:\n%s\n' "$output"; fail=1; }
output=$(cd "$bin/.." && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" 2>&1)
[ "$output" = "$needs ($(basename "$bin")/cli/qk4710 --help)." ] ||
  { printf 'FAIL from the build folder:\n%s\n' "$output"; fail=1; }
output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$bin/cli:$PATH" "$program" 2>&1)
[ "$output" = "$needs (qk4710 --help)." ] || { printf 'FAIL on PATH:\n%s\n' "$output"; fail=1; }
# A display named but not there: one line naming it, status 1, not Qt's abort (134).
unreachable="qk4710-utility cannot reach its display"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime" "$away"' EXIT
exactly_one_line() { # name, expected status, expected text, command...
  name=$1 status=$2 text=$3
  shift 3
  output=$("$@" 2>&1)
  got=$?
  lines=$(printf '%s\n' "$output" | wc -l)
  if [ "$got" -ne "$status" ] || [ "$lines" -ne 1 ] || ! printf '%s\n' "$output" | grep -qF -- "$text"; then
    printf 'FAIL %s: status %s (expected %s), %s lines, output:\n%s\n' "$name" "$got" "$status" "$lines" "$output"
    fail=1
  else
    printf 'PASS %s\n' "$name"
  fi
}
exactly_one_line "DISPLAY with no server" 1 "$unreachable (DISPLAY=:99)" \
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" DISPLAY=:99 "$program"
exactly_one_line "WAYLAND_DISPLAY with no socket" 1 "$unreachable (WAYLAND_DISPLAY=no-such-wayland)" \
  env -u DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=no-such-wayland "$program"
exactly_one_line "Wayland session, no socket" 1 "$unreachable (WAYLAND_DISPLAY=no-such-wayland)" \
  env -u DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=no-such-wayland "$program"
exactly_one_line "both named, neither there" 1 "$unreachable (DISPLAY=:99, WAYLAND_DISPLAY=no-such-wayland)" \
  env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" DISPLAY=:99 WAYLAND_DISPLAY=no-such-wayland "$program"
# A platform named by the user goes to Qt: here it reaches the option check.
check "-platform" 1 "Unknown option 'no-such-option'" \
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" -platform offscreen --no-such-option
check "QT_QPA_PLATFORM" 1 "Unknown option 'no-such-option'" \
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$program" --no-such-option
# --help needs no display.
check "--help" 0 "Usage:" env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --help
exit $fail
