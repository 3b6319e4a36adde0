#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and run the utility, only those missing.
# Run as yourself: it calls sudo for the installs. apt's and dpkg's progress goes to a log,
# which is shown when something fails.
#   scripts/deps.sh [extra package...]
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config clang-format
          qt6-base-dev qt6-serialport-dev libgl-dev libcli11-dev
          fonts-wqy-microhei qt6-wayland
          fonts-noto-cjk               # the fit of every text with the other CJK face
          qt6-l10n-tools qt6-tools-dev # the translations: lupdate, lrelease, their CMake functions
          qt6-translations-l10n        # Qt's own texts in the windows' language
          desktop-file-utils appstream # the checks of the menu entry and the metainfo
          weston qt6-gtk-platformtheme adwaita-qt6 # the windows under Wayland, GNOME's themes
          at-spi2-core dbus-daemon python3-pyatspi # what a screen reader reads
          libqt6sql6-sqlite libqt6sql6-psql # the production record (Qt Sql comes with qt6-base-dev)
          postgresql                   # the shared record's tests start a server of their own
          "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "Missing: ${missing[*]}" >&2
    echo "Installing them needs root, and sudo is not installed. As root, run" >&2
    echo "  apt-get install ${missing[*]}" >&2
    echo "(or apt-get install sudo; adduser $(id -un) sudo; then log in again), then run this again." >&2
    exit 1
  fi
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
log=$(mktemp "${TMPDIR:-/tmp}/qk4710-deps.XXXXXX.log")
apt_get() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -qq -o Dpkg::Use-Pty=0 "$@" >>"$log" 2>&1; }
if ! apt_get update || ! apt_get install -y --no-install-recommends "${missing[@]}"; then
  echo "Installing failed; the end of its log ($log):" >&2
  tail -n 25 "$log" >&2
  exit 1
fi
rm -f "$log"
echo "Installed."
