#!/usr/bin/env bash
# The page's figures: its size, and the WebAssembly module's speed in node against the native
# command (Release, in build-bench) on the benchmark's 1 MB and 16 MB documents, measured in the
# same run.
#   scripts/bench-web.sh [--rounds N] [--kinds text,html,rtf,odt]
# Not part of CI: the times are the machine's.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BENCH_BUILD_DIR:-build-bench}
web=${OUT:-build-web}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMWP1_WERROR=ON &&
       cmake --build "$build" -j 6 --target mwp1 &&
       OUT=$web bash scripts/build-web.sh; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
docs=$build/web-bench
mkdir -p "$docs"
c++ -O2 -std=c++17 -I. -Iinclude web/write_documents.cpp bench/bench_documents.cpp \
  testkit/document_builder.cpp -o "$docs/write_documents"
"$docs/write_documents" "$docs" formatting,subdocs 1,16
cpu=$(lscpu 2>/dev/null | sed -n 's/^Model name:[[:space:]]*//p' | head -1)
echo "Machine: ${cpu:-unknown CPU}; node $(node --version); $(emcc --version | head -1)"
echo "Command: scripts/bench-web.sh $*"
echo
node web/bench.js --module "$web/mwp1.js" --page "$web/dist/index.html" --mwp1 "$build/cli/mwp1" \
  "$@" "$docs"/formatting-1M.wp "$docs"/subdocs-1M.wp "$docs"/formatting-16M.wp "$docs"/subdocs-16M.wp
