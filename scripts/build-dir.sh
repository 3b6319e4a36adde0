# shellcheck shell=bash
# Sourced by scripts/run.sh and scripts/test.sh: the build folder must be the caller's to
# write. After "sudo scripts/test.sh" it belongs to root, and CMake would only say
# "Permission denied"; this says what to do instead.
#   check_build_dir DIR SCRIPT

check_build_dir() {
  local dir=$1 script=$2 me blocker owner
  me=$(id -un)
  if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    echo "$script: note: run with sudo, so $dir will belong to root. Run it as yourself" \
      "($SUDO_USER) next time: it calls sudo itself for the installs." >&2
  fi
  if [ -e "$dir" ]; then
    blocker=$(find "$dir" ! -writable -print -quit 2>/dev/null)
    [ -z "$blocker" ] && return 0
    owner=$(stat -c %U "$blocker" 2>/dev/null || echo "another user")
    {
      echo "$script: you ($me) cannot write the build folder $dir:"
      echo "  $blocker belongs to $owner (made by an earlier run as $owner, such as" \
        "\"sudo $script\")."
      echo "Remove it, then run $script again as yourself (it calls sudo for the installs):"
      echo "  sudo rm -rf $dir"
      echo "or build in a folder of your own:"
      echo "  QK4710_BUILD_DIR=\$HOME/qk4710-build $script"
    } >&2
    exit 1
  fi
  # A folder to be made: the nearest existing folder above it must be writable.
  blocker=$(dirname "$dir")
  while [ ! -e "$blocker" ]; do blocker=$(dirname "$blocker"); done
  [ -w "$blocker" ] && return 0
  owner=$(stat -c %U "$blocker" 2>/dev/null || echo "another user")
  {
    echo "$script: you ($me) cannot make the build folder $dir: $blocker belongs to $owner."
    echo "Build in a folder of your own:"
    echo "  QK4710_BUILD_DIR=\$HOME/qk4710-build $script"
  } >&2
  exit 1
}
