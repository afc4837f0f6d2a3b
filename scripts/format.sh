#!/usr/bin/env bash
# Lays out the C and C++ sources that git tracks (.c, .cpp, .h) by .clang-format.
#
#   bash scripts/format.sh           rewrite, in place, every file that differs
#   bash scripts/format.sh --check   list the files that differ and exit 1; change nothing
#
# The layout is that of clang-format 14 (Debian 12's clang-format); other versions place some
# code differently, so another version is refused. CLANG_FORMAT=PATH names the program to use.
# Hand-laid tables stand between `// clang-format off` and `// clang-format on`.
# Not part of CI nor of scripts/test.sh: a layout is not a test result.
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
case "${1:-}" in
  "") ;;
  --check) check=true ;;
  *)
    echo "usage: format.sh [--check]" >&2
    exit 2
    ;;
esac

tool=${CLANG_FORMAT:-clang-format}
if ! command -v "$tool" >/dev/null; then
  {
    echo "format.sh: $tool is not installed. The layout is clang-format 14's; on Debian 12:"
    echo "  sudo apt-get install clang-format"
    echo "(or CLANG_FORMAT=PATH names a clang-format 14 installed elsewhere)"
  } >&2
  exit 2
fi
version=$("$tool" --version | sed -n 's/.*version \([0-9][0-9]*\)\..*/\1/p')
if [ "$version" != 14 ]; then
  echo "format.sh: $tool is version ${version:-unknown}, not 14; other versions lay out some" \
       "code differently (CLANG_FORMAT=PATH names a clang-format 14)" >&2
  exit 2
fi

mapfile -d '' files < <(git ls-files -z -- '*.c' '*.cpp' '*.h')
if ! $check; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$(nproc)" "$tool" -i --style=file
  exit 0
fi

differ=0
for f in "${files[@]}"; do
  if ! "$tool" --style=file "$f" | cmp -s - "$f"; then
    echo "$f"
    differ=1
  fi
done
if [ "$differ" -ne 0 ]; then
  echo "format.sh: the files above differ from their layout; bash scripts/format.sh rewrites them" >&2
fi
exit "$differ"
