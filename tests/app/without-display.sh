#!/bin/sh
# qk4710-utility without a display: a plain message and status 1, not Qt's plugin abort.
# A platform chosen by the user (-platform, QT_QPA_PLATFORM) is Qt's to start.
program=$1
expected="qk4710-utility needs a graphical desktop: DISPLAY and WAYLAND_DISPLAY are not set. The command line qk4710 does the same work without one (qk4710 --help)."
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
# A platform named by the user goes to Qt: here it reaches the option check.
check "-platform" 1 "Unknown option 'no-such-option'" \
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" -platform offscreen --no-such-option
check "QT_QPA_PLATFORM" 1 "Unknown option 'no-such-option'" \
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$program" --no-such-option
# --help needs no display.
check "--help" 0 "Usage:" env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --help
exit $fail
