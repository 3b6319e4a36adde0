#!/usr/bin/env bash
# Checks that every C++ file of the tree is laid out as .clang-format says (run by CI).
#   scripts/format-check.sh          list the files that are not, and fail
#   scripts/format-check.sh --fix    lay them out
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || "$(dirname "$0")/deps.sh" clang-format
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
bad=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "not laid out as .clang-format says (scripts/format-check.sh --fix lays them out):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "format: ${#files[@]} files as .clang-format says"
