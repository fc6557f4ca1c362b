#!/usr/bin/env bash
# Formats every C++ file git knows with clang-format 14 and the repository's
# .clang-format. With --check nothing is written: each file that would change is
# named and the exit status is 1.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

formatter=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$formatter" ] || { echo "format.sh: clang-format 14 is not installed (scripts/setup.sh installs it)" >&2; exit 2; }

mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
[ ${#files[@]} -gt 0 ] || exit 0

existing=()
for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$f"); done

if [ "${1:-}" = "--check" ]; then
  if ! report=$("$formatter" --dry-run -Werror "${existing[@]}" 2>&1); then
    echo "not formatted (run scripts/format.sh):" >&2
    printf '%s\n' "$report" | grep -o '^[^:]*\.\(cpp\|h\):' | tr -d : | sort -u >&2
    exit 1
  fi
  exit 0
fi

"$formatter" -i "${existing[@]}"
