#!/usr/bin/env bash
# Builds the Debian package from a configured build tree, unpacks it into a temporary root
# (dpkg -x) and checks it as an installed system would see it: the files are in place, the
# desktop entry, the AppStream metainfo, the manual pages and the copyright file pass their
# checks (and lintian's, when it is installed), and the installed program
# answers --version and --help, starts on the offscreen platform, and shows its main window
# with the right title on a virtual X display. Then, as root, the package is installed for real
# (and purged at the end), and the station is started from its menu entry.
#   packaging/check-install.sh BUILD_DIR
# Exits non-zero when any check fails. Installs the Debian packages it needs when missing.
# shellcheck disable=SC2016 # the small bash -c checks take their arguments as $1, $2
set -uo pipefail

main_title="QK4710 Utility V1.7 Released:2002/04"
question_title="Search for QK-4710"
program=qk4710-utility

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
  echo "usage: $0 BUILD_DIR   (a configured build tree of this project)" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
if [ ! -f "$build/CPackConfig.cmake" ]; then
  echo "$build has no CPackConfig.cmake: configure it with cmake first" >&2
  exit 2
fi

# dpkg-dev: dpkg-shlibdeps for the package's dependencies; file: ELF check; xvfb, xdotool,
# x11-utils (xprop): the window title and class on a virtual display; libglib2.0-bin (gio):
# starts the station from its desktop entry, as a menu does.
if ! "$(dirname "$0")/../scripts/deps.sh" dpkg-dev desktop-file-utils appstream file xvfb \
  xdotool x11-utils libglib2.0-bin; then
  echo "could not install the packages this check needs" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/qk4710-check-install.XXXXXX")
pids=()
purge="" # set while the package is installed by this check
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  [ -n "$purge" ] && dpkg --purge "$program" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

passed=0
failed=0
ok() { passed=$((passed + 1)); echo "ok   $*"; }
bad() { failed=$((failed + 1)); echo "FAIL $*"; }
# check DESCRIPTION COMMAND...: runs the command, shows its output when it fails.
check() {
  local what=$1 out
  shift
  if out=$("$@" 2>&1); then ok "$what"; else bad "$what"; printf '%s\n' "$out" | sed 's/^/     /'; fi
}
finish() {
  echo "check-install: $passed checks passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

# No display or platform of the caller's may leak into the checks.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The start-up question comes before any port is opened; keep real ports out of reach anyway.
for n in 1 2 3 4; do export "QK4710_COM$n=/nonexistent/ttyQK$n"; done

echo "== build and package ($build)"
if ! cmake --build "$build" >"$work/build.log" 2>&1; then
  bad "build"; tail -30 "$work/build.log"; finish
fi
if ! (cd "$build" && cpack -G DEB -B "$work/pkg") >"$work/cpack.log" 2>&1; then
  bad "cpack"; cat "$work/cpack.log"; finish
fi
debs=("$work"/pkg/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  bad "exactly one .deb built"; cat "$work/cpack.log"; finish
fi
deb=${debs[0]}
ok "package built: $(basename "$deb")"

echo "== package fields"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
depends=$(dpkg-deb -f "$deb" Depends)
echo "     Depends: $depends"
check "Package is $program" test "$(dpkg-deb -f "$deb" Package)" = "$program"
check "Version is the project's ($version)" test "$(dpkg-deb -f "$deb" Version)" = "$version"
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6; do
  check "depends on $lib" grep -Eq "(^|, )$lib( |,|$)" <<<"$depends"
done
# Double-byte text in the RS232 view needs a font with Chinese glyphs.
check "depends on a CJK font (fonts-wqy-microhei or another)" \
  grep -Eq "(^|, )fonts-wqy-microhei( |,|\||$)" <<<"$depends"
# No X server on a Wayland session: Qt's Wayland plugin is a package of its own.
check "depends on qt6-wayland" grep -Eq "(^|, )qt6-wayland( |,|$)" <<<"$depends"
# Qt's own buttons and dialogs in the windows' language.
check "depends on qt6-translations-l10n" grep -Eq "(^|, )qt6-translations-l10n( |,|$)" <<<"$depends"
# The production record: the SQLite driver always, the PostgreSQL one for a shared record.
check "depends on libqt6sql6-sqlite" grep -Eq "(^|, )libqt6sql6-sqlite( |,|$)" <<<"$depends"
check "recommends libqt6sql6-psql" \
  grep -Eq "(^|, )libqt6sql6-psql( |,|$)" <<<"$(dpkg-deb -f "$deb" Recommends)"
check "depends on no development or sanitizer package" \
  bash -c '! grep -Eq "(-dev( |,|$)|libasan|libubsan)" <<<"$1"' _ "$depends"
check "description lines fit 80 columns" \
  bash -c '! dpkg-deb -f "$1" Description | awk "length > 80 { print; bad = 1 } END { exit !bad }"' \
  _ "$deb"

echo "== files in place"
root="$work/root"
dpkg -x "$deb" "$root" || { bad "dpkg -x"; finish; }
check "every file under /usr/bin or /usr/share" \
  bash -c '! dpkg-deb -c "$1" | awk "{ print \$6 }" | grep -Ev "^\./$|^\./usr/(|bin/.*|share/(|(applications|bash-completion|icons|metainfo|man|doc)(/.*)?))$"' \
  _ "$deb"
# Two menu entries: the utility's and the station's.
desktops=("$root"/usr/share/applications/*.desktop)
id=org.qk4710.Utility
desktop="$root/usr/share/applications/$id.desktop"
if [ ${#desktops[@]} -ne 2 ] || [ ! -f "$desktop" ]; then
  bad "the utility's and the station's desktop entries in /usr/share/applications"; finish
fi
ok "desktop entry $id.desktop"
station_id=org.qk4710.Station
station_desktop="$root/usr/share/applications/$station_id.desktop"
station_metainfo="$root/usr/share/metainfo/$station_id.metainfo.xml"
check "desktop entry $station_id.desktop" test -f "$station_desktop"
check "station desktop Exec names the installed program" \
  grep -Eq "^Exec=qk4710-station( |$)" "$station_desktop"
check "station desktop Name and its translations" bash -c \
  'grep -qx "Name=QK4710 Station" "$1" && grep -q "^Name\[zh_CN\]=" "$1" && grep -q "^Name\[zh_TW\]=" "$1"' \
  _ "$station_desktop"
check "station icon is SVG" bash -c 'file -b "$1" | grep -q "SVG"' \
  _ "$root/usr/share/icons/hicolor/scalable/apps/$station_id.svg"
for size in 16 32 48 256; do
  check "station icon ${size}x$size is a PNG of that size" \
    bash -c 'file -b "$1" | grep -q "^PNG image data, $2 x $2,"' \
    _ "$root/usr/share/icons/hicolor/${size}x$size/apps/$station_id.png" "$size"
done
check "station metainfo ${station_metainfo#"$root"}" test -f "$station_metainfo"
icon="$root/usr/share/icons/hicolor/scalable/apps/$id.svg"
metainfo="$root/usr/share/metainfo/$id.metainfo.xml"
for f in "$root/usr/bin/$program" "$root/usr/bin/qk4710-station" "$root/usr/bin/qk4710-virtual-reader"; do
  check "${f#"$root"} is an executable ELF program" \
    bash -c '[ -x "$1" ] && file -b "$1" | grep -q "^ELF"' _ "$f"
  check "${f#"$root"} finds all its libraries" bash -c '! ldd "$1" | grep "not found"' _ "$f"
done
# Built as Debian builds its packages (dpkg-buildflags' hardening) and stripped of the
# compiler's notes.
for f in "$root/usr/bin/$program" "$root/usr/bin/qk4710-station" "$root/usr/bin/qk4710" \
  "$root/usr/bin/qk4710-virtual-reader"; do
  check "${f#"$root"} is hardened: relro, bind-now, stack protector, fortified calls" bash -c '
    readelf -lW "$1" | grep -q GNU_RELRO && readelf -dW "$1" | grep -Eq "BIND_NOW|FLAGS.*NOW" &&
    readelf -sW --dyn-syms "$1" | grep -q __stack_chk_fail &&
    readelf -sW --dyn-syms "$1" | grep -Eq "__[a-z_]+_chk(@| )"' _ "$f"
  check "${f#"$root"} has no .comment section" bash -c '! readelf -SW "$1" | grep -q "\.comment"' \
    _ "$f"
done
check "icon ${icon#"$root"} is SVG" bash -c 'file -b "$1" | grep -q "SVG"' _ "$icon"
for size in 16 32 48 256; do
  check "icon ${size}x$size is a PNG of that size" bash -c 'file -b "$1" | grep -q "^PNG image data, $2 x $2,"' \
    _ "$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png" "$size"
done
check "metainfo ${metainfo#"$root"}" test -f "$metainfo"
check "metainfo's newest release is $version" \
  bash -c 'grep -o "<release version=\"[^\"]*\"" "$1" | head -1 | grep -qF "\"$2\""' _ "$metainfo" "$version"
check "changelog's newest entry is $version" bash -c \
  'test "$(gzip -dc "$1" | dpkg-parsechangelog -l - -S Version)" = "$2"' \
  _ "$root/usr/share/doc/$program/changelog.gz" "$version"
# Each program's manual page is there and names every option its --help lists.
for page in "$program" qk4710-station qk4710-virtual-reader; do
  man_gz="$root/usr/share/man/man1/$page.1.gz"
  check "manual page /usr/share/man/man1/$page.1.gz" \
    bash -c 'gzip -dc "$1" | grep -q "^\.TH $2 1 "' _ "$man_gz" "${page^^}"
  check "manual page of $page names every option of its --help" bash -c '
    page=$(gzip -dc "$1" | sed "s/\\\\-/-/g")
    options=$(DISPLAY= QT_QPA_PLATFORM=offscreen "$2" --help | grep -o -- "--[a-z][a-z-]*" | sort -u)
    [ -n "$options" ] || exit 1
    for option in $options; do grep -q -- "$option" <<<"$page" || { echo "missing $option"; exit 1; }; done' \
    _ "$man_gz" "$root/usr/bin/$page"
  if command -v groff >/dev/null; then
    check "manual page of $page formats without warnings" bash -c \
      'out=$(gzip -dc "$1" | groff -man -Tutf8 -ww -z 2>&1) && [ -z "$out" ] || { echo "$out"; exit 1; }' \
      _ "$man_gz"
  fi
done
# The Debian copyright file in the machine-readable format: a header naming the format, then
# paragraphs of Files, Copyright and License.
copyright="$root/usr/share/doc/$program/copyright"
check "copyright file /usr/share/doc/$program/copyright" test -f "$copyright"
check "copyright file is machine-readable (format 1.0)" awk '
  BEGIN { RS = ""; FS = "\n" }
  NR == 1 { if ($1 != "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/") bad = 1; next }
  { files = copyright = license = 0
    for (i = 1; i <= NF; i++) {
      if ($i ~ /^Files: ./) files = 1
      if ($i ~ /^Copyright: ./) copyright = 1
      if ($i ~ /^License: ./) license = 1 }
    if (!files || !copyright || !license) { print "incomplete paragraph " NR ": " $1; bad = 1 }
    paragraphs++ }
  END { exit bad || paragraphs < 1 }' "$copyright"
key() { sed -n "s/^$1=//p" "$desktop" | head -1; }
check "desktop Exec names the installed program" test "$(key Exec)" = "$program"
check "desktop Icon names the installed icon" test "$(key Icon)" = "$id"
check "desktop Categories: Utility and HardwareSettings" \
  bash -c 'grep -Eq "^Categories=(.*;)?Utility;" "$1" && grep -Eq "^Categories=(.*;)?HardwareSettings;" "$1"' \
  _ "$desktop"

echo "== validators"
# lintian when it is installed (it is large, so the check does not install it): errors and
# warnings fail, information is shown.
if command -v lintian >/dev/null; then
  out=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v "running with root privileges")
  if grep -Eq "^(E|W): " <<<"$out"; then
    bad "lintian"; printf '%s\n' "$out" | sed 's/^/     /'
  else
    ok "lintian: no errors or warnings"
  fi
else
  echo "     (lintian not installed: skipped)"
fi
if out=$(desktop-file-validate "$desktop" 2>&1) && ! grep -Eq "(error|warning):" <<<"$out"; then
  ok "desktop-file-validate"
  [ -n "$out" ] && printf '%s\n' "$out" | sed 's/^/     /'
else
  bad "desktop-file-validate"; printf '%s\n' "$out" | sed 's/^/     /'
fi
check "appstreamcli validate --no-net" appstreamcli validate --no-net "$metainfo"
check "station: desktop-file-validate" bash -c \
  'out=$(desktop-file-validate "$1" 2>&1) && ! grep -Eq "(error|warning):" <<<"$out" || { echo "$out"; exit 1; }' \
  _ "$station_desktop"
check "station: appstreamcli validate --no-net" appstreamcli validate --no-net "$station_metainfo"
# Also checks that the launchable desktop entry is installed beside the metainfo.
check "appstreamcli validate-tree --no-net" appstreamcli validate-tree --no-net "$root"

echo "== the installed program"
exe="$root/usr/bin/$program"
check "--version prints '$program $version' without a display" \
  bash -c 'test "$("$1" --version)" = "$2"' _ "$exe" "$program $version"
check "--help prints the usage without a display" \
  bash -c 'out=$("$1" --help) && grep -q "^Usage: " <<<"$out" && grep -q "QK4710_COM" <<<"$out"' \
  _ "$exe"
check "qk4710-station --version prints 'qk4710-station $version' without a display" \
  bash -c 'test "$("$1" --version)" = "qk4710-station $2"' _ "$root/usr/bin/qk4710-station" "$version"
check "qk4710-virtual-reader --help" \
  bash -c '"$1" --help | grep -q "^Usage: "' _ "$root/usr/bin/qk4710-virtual-reader"

# Offscreen: the program shows its window and waits at the start-up question.
QT_QPA_PLATFORM=offscreen "$exe" >"$work/offscreen.log" 2>&1 &
app=$!
pids+=("$app")
sleep 3
# Processor time used so far (user + system, in clock ticks).
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat" 2>/dev/null; }
if kill -0 "$app" 2>/dev/null; then
  ok "runs on the offscreen platform, waiting at the start-up question"
  # Waiting for an answer must not keep a core busy; a generous bound.
  before=$(cpu_ticks "$app")
  sleep 2
  after=$(cpu_ticks "$app")
  hz=$(getconf CLK_TCK)
  if [ -n "$before" ] && [ -n "$after" ] && [ $((after - before)) -lt "$hz" ]; then
    ok "idle while it waits ($((after - before)) ticks of CPU in 2 s, $hz a second)"
  else
    bad "idle while it waits (${before:-?} -> ${after:-?} ticks of CPU in 2 s, $hz a second)"
  fi
else
  wait "$app"
  bad "runs on the offscreen platform (ended with status $?)"; sed 's/^/     /' "$work/offscreen.log"
fi
kill "$app" 2>/dev/null

# A virtual X display: read the real window titles and class, as a desktop sees them.
exec {fd}>"$work/display"
Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=("$!")
exec {fd}>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then
  bad "Xvfb starts"; cat "$work/xvfb.log"; finish
fi
DISPLAY=":$(head -1 "$work/display")"
export DISPLAY
QT_QPA_PLATFORM=xcb "$exe" >"$work/x11.log" 2>&1 &
app=$!
pids+=("$app")
window=""
question=""
for _ in $(seq 100); do
  window=$(xdotool search --all --pid "$app" --name "^${main_title//./\\.}\$" 2>/dev/null | head -1)
  question=$(xdotool search --all --pid "$app" --name "^$question_title\$" 2>/dev/null | head -1)
  [ -n "$window" ] && [ -n "$question" ] && break
  kill -0 "$app" 2>/dev/null || break
  sleep 0.2
done
if [ -n "$window" ] && [ "$(xdotool getwindowname "$window")" = "$main_title" ]; then
  ok "main window titled \"$main_title\""
else
  bad "main window titled \"$main_title\""; sed 's/^/     /' "$work/x11.log"
fi
if [ -n "$question" ]; then
  ok "start-up question \"$question_title\" shown"
else
  bad "start-up question \"$question_title\" shown"
fi
if [ -n "$window" ]; then
  class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
  check "window class '$class' matches the desktop entry's StartupWMClass" \
    test "$class" = "$(key StartupWMClass)"
fi
kill "$app" 2>/dev/null

# Under a Chinese locale the installed program is in Chinese: its translations are compiled in.
# The title is read as the window manager shows it (_NET_WM_NAME): xdotool reads WM_NAME,
# where Qt puts a title that is not Latin-1 garbled.
zh_title="QK4710 实用工具 V1.7 发布：2002/04"
LANGUAGE= LC_ALL= LC_MESSAGES= LANG=zh_CN.UTF-8 QT_QPA_PLATFORM=xcb "$exe" >"$work/x11-zh.log" 2>&1 &
app=$!
pids+=("$app")
shown=""
for _ in $(seq 100); do
  for id in $(xdotool search --all --pid "$app" 2>/dev/null); do
    [ "$(LC_ALL=C.UTF-8 xprop -id "$id" -notype _NET_WM_NAME 2>/dev/null)" = "_NET_WM_NAME = \"$zh_title\"" ] &&
      shown=$id
  done
  [ -n "$shown" ] && break
  kill -0 "$app" 2>/dev/null || break
  sleep 0.2
done
check "main window titled \"$zh_title\" under LANG=zh_CN.UTF-8" test -n "$shown"
kill "$app" 2>/dev/null

echo "== installed, and the station started from the menu"
# Installed for real where this check may (as root, the package not installed already): apt
# resolves its dependencies, and the package is purged again at the end. Elsewhere the unpacked
# tree stands in for the installed one.
prefix=$root
if [ "$(id -u)" -ne 0 ]; then
  echo "     (not root: the unpacked tree stands in for an installation)"
elif dpkg-query -W -f '${Status}' "$program" 2>/dev/null | grep -q "ok installed"; then
  echo "     ($program is installed on this machine already: left as it is, the unpacked tree used)"
elif apt-get install -y -q "$deb" >"$work/install.log" 2>&1; then
  purge=yes
  prefix=""
  ok "apt-get install $(basename "$deb"): installed with its dependencies"
else
  bad "apt-get install $(basename "$deb")"; tail -20 "$work/install.log" | sed 's/^/     /'
fi
# As a desktop's menu starts it: its entry found among the data folders, Exec run by a launcher.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
menu_path=$PATH
menu_data=/usr/share
if [ -n "$prefix" ]; then
  menu_path="$prefix/usr/bin:$PATH"
  menu_data="$prefix/usr/share:/usr/share"
fi
if PATH=$menu_path XDG_DATA_DIRS=$menu_data QT_QPA_PLATFORM=xcb \
  gio launch "$prefix/usr/share/applications/$station_id.desktop" >"$work/menu.log" 2>&1; then
  ok "gio launch $station_id.desktop"
else
  bad "gio launch $station_id.desktop"; sed 's/^/     /' "$work/menu.log"
fi
station_window=""
for _ in $(seq 100); do
  station_window=$(xdotool search --all --name "^QK4710 Station\$" 2>/dev/null | head -1)
  [ -n "$station_window" ] && break
  sleep 0.2
done
station_pid=""
[ -n "$station_window" ] && station_pid=$(xdotool getwindowpid "$station_window" 2>/dev/null)
[ -n "$station_pid" ] && pids+=("$station_pid")
check "station window \"QK4710 Station\" shown, from ${prefix:-}/usr/bin/qk4710-station" bash -c \
  'test -n "$1" && test "$(readlink "/proc/$1/exe")" = "$2"' _ "$station_pid" "$prefix/usr/bin/qk4710-station"
if [ -n "$station_window" ]; then
  class=$(xprop -id "$station_window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
  check "station window class '$class' matches its desktop entry's StartupWMClass" \
    test "$class" = "$(sed -n 's/^StartupWMClass=//p' "$station_desktop")"
fi
[ -n "$station_pid" ] && kill "$station_pid" 2>/dev/null
if [ -n "$purge" ]; then
  purge=""
  check "dpkg --purge $program removes its programs" bash -c \
    'dpkg --purge "$1" >/dev/null && ! test -e /usr/bin/qk4710-station && ! test -e /usr/bin/qk4710' _ "$program"
fi

finish
