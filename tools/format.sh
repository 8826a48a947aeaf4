#!/usr/bin/env bash
# Checks (--check, the default) or applies (--fix) the house style of .clang-format to the
# project's C++ sources.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

mode="${1:---check}"
case "$mode" in
  --check | --fix) ;;
  *)
    echo "usage: tools/format.sh [--check | --fix]" >&2
    exit 2
    ;;
esac

format="${CLANG_FORMAT:-clang-format}"
if ! command -v "$format" >/dev/null; then
  echo "tools/format.sh: $format is missing; install it with: sudo apt-get install clang-format" >&2
  exit 2
fi

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc')
if [ ${#files[@]} -eq 0 ]; then
  echo "tools/format.sh: no C++ sources found (run it inside the git checkout)" >&2
  exit 2
fi

if [ "$mode" = --fix ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 "$format" -i --style=file
  exit 0
fi

bad=()
for f in "${files[@]}"; do
  "$format" --style=file --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "These files differ from the house style (.clang-format); tools/format.sh --fix mends them:" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "format: ${#files[@]} files in the house style"
