#!/bin/sh
# Runs a command under a Weston of its own (headless, pixman renderer, its own socket and
# runtime folder), with QT_QPA_PLATFORM=wayland; Weston ends with it.
#   under-weston.sh COMMAND [ARGUMENT...]
#   QK4710_WESTON_SCREENSHOTS=1: weston-screenshooter may take pictures (Weston's --debug)
command -v weston >/dev/null || { echo "skipped: weston is not installed (apt-get install weston)"; exit 77; }
runtime=$(mktemp -d "${TMPDIR:-/tmp}/qk4710-weston.XXXXXX") || exit 1
chmod 700 "$runtime"
socket=qk4710-test
debug=""
[ -n "${QK4710_WESTON_SCREENSHOTS:-}" ] && debug=--debug
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --use-pixman --idle-time=0 $debug \
  --socket=$socket --width=1280 --height=1024 --no-config >"$runtime/weston.log" 2>&1 &
weston=$!
for _ in $(seq 100); do [ -S "$runtime/$socket" ] && break; sleep 0.05; done
if [ ! -S "$runtime/$socket" ]; then
  echo "weston did not start:"; cat "$runtime/weston.log"
  kill $weston 2>/dev/null; rm -rf "$runtime"; exit 1
fi
# Under AddressSanitizer: libwayland and Qt's Wayland plugin keep allocations to the end of the
# program; those are not ours to find (the offscreen tests look for our leaks).
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland "$@"
status=$?
kill $weston 2>/dev/null
wait $weston 2>/dev/null
rm -rf "$runtime"
exit $status
