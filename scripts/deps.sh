#!/usr/bin/env bash
# Installs the Debian packages that are missing. Run as yourself: it calls sudo for the
# installs. apt's and dpkg's own output goes to a log, shown when something fails; meanwhile a
# line says how far it is.
#   scripts/deps.sh [--run] [extra package...]
#   --run   only what building and starting the programs needs (scripts/run.sh); without it,
#           also what the tests need (scripts/test.sh)
set -euo pipefail
# The programs, the virtual reader, and what the windows need at run time.
run_packages=(build-essential cmake ninja-build pkg-config
              qt6-base-dev qt6-serialport-dev libgl-dev libcli11-dev
              qt6-l10n-tools qt6-tools-dev # the translations: lupdate, lrelease, their CMake functions
              qt6-translations-l10n        # Qt's own texts in the windows' language
              fonts-wqy-microhei qt6-wayland
              qt6-gtk-platformtheme adwaita-qt6 # GNOME's look
              libqt6sql6-sqlite libqt6sql6-psql) # the production record (Qt Sql comes with qt6-base-dev)
# Only the tests use these.
test_packages=(clang-format
               fonts-noto-cjk               # the fit of every text with the other CJK face
               desktop-file-utils appstream # the checks of the menu entry and the metainfo
               weston                       # the windows under Wayland
               at-spi2-core dbus-daemon python3-pyatspi # what a screen reader reads
               man-db                       # the manual page as man lays it out
               postgresql                   # the shared record's tests start a server of their own
               sqlite3)                     # the station's SIGTERM check reads its record
packages=("${run_packages[@]}")
if [ "${1:-}" = "--run" ]; then
  shift
else
  packages+=("${test_packages[@]}")
fi
packages+=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root() {
  echo "As root, run" >&2
  echo "  apt-get install ${missing[*]}" >&2
}
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "Missing: ${missing[*]}" >&2
    echo "Installing them needs root, and sudo is not installed." >&2
    as_root
    echo "(or apt-get install sudo; adduser $(id -un) sudo; then log in again), then run this again." >&2
    exit 1
  fi
  # Asks for the password once, here, rather than in the middle of the progress line.
  if ! sudo -v; then
    echo "Missing: ${missing[*]}" >&2
    echo "Installing them needs root, and sudo does not let $(id -un) run commands as root." >&2
    as_root
    echo "(or ask the administrator to add $(id -un) to the group sudo), then run this again." >&2
    exit 1
  fi
  sudo="sudo"
fi

log=$(mktemp "${TMPDIR:-/tmp}/qk4710-deps.XXXXXX.log")
status=$(mktemp "${TMPDIR:-/tmp}/qk4710-deps.XXXXXX.status")
# apt writes its progress to descriptor 3 (APT::Status-Fd); sudo closes inherited descriptors,
# so the redirection is made on root's side.
apt_get() {
  $sudo env DEBIAN_FRONTEND=noninteractive sh -c \
    'status=$1; shift; exec apt-get -qq -o Dpkg::Use-Pty=0 -o APT::Status-Fd=3 "$@" 3>>"$status"' \
    sh "$status" "$@" >>"$log" 2>&1
}
# One line of progress from apt's status lines: in place on a terminal, every tenth otherwise.
show_progress() {
  local pid=$1 line kind percent shown=-10 text last=""
  while [ -e "/proc/$pid" ]; do
    line=$(tail -n 1 "$status" 2>/dev/null || true)
    kind=${line%%:*}
    percent=$(printf '%s' "$line" | cut -d: -f3 | cut -d. -f1)
    case "$kind" in
      dlstatus) text="downloading" ;;
      pmstatus) text="installing" ;;
      *) percent="" ;;
    esac
    if [ -n "$percent" ]; then
      if [ -t 1 ]; then
        printf '\r  %s: %3s %%' "$text" "$percent"
      elif [ $((percent / 10)) -ne $((shown / 10)) ] || [ "$text" != "$last" ]; then
        echo "  $text: $percent %"
        shown=$percent
      fi
      last=$text
    fi
    sleep 1
  done
  [ -t 1 ] && printf '\r\033[K'
  return 0
}
failed() {
  [ -t 1 ] && printf '\r\033[K'
  echo "Installing failed; the end of its log ($log):" >&2
  tail -n 25 "$log" >&2
  rm -f "$status"
  exit 1
}

echo "Missing: ${missing[*]}"
echo "Reading Debian's package lists..."
apt_get update || failed
count=$(apt-get -s install --no-install-recommends "${missing[@]}" 2>/dev/null | grep -c '^Inst ' ||
  true)
echo "Installing ${count:-the} package(s) (the ${#missing[@]} missing ones and what they need);" \
  "this takes a few minutes."
apt_get install -y --no-install-recommends "${missing[@]}" &
installer=$!
show_progress "$installer"
wait "$installer" || failed
rm -f "$log" "$status"
echo "Installed."
