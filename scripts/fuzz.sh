#!/usr/bin/env bash
# Builds the libFuzzer target with clang 14 (-fsanitize=fuzzer,address,undefined) in build-fuzz
# and runs it for SECONDS (default 60) on a copy of the seed corpus and the kept findings.
# Exits non-zero on any finding; the reproducer is left in build-fuzz/findings/.
#
#   bash scripts/fuzz.sh [SECONDS]
#   FUZZ_JOBS=8 bash scripts/fuzz.sh 3600     # several processes (libFuzzer -fork)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${FUZZ_JOBS:-1}
build=${FUZZ_BUILD_DIR:-build-fuzz}
cc=${FUZZ_CC:-clang-14}
cxx=${FUZZ_CXX:-clang++-14}

cmake -S . -B "$build" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMWP1_WERROR=ON -DMWP1_FUZZ=ON -DMWP1_BUILD_TESTS=OFF \
  -DMWP1_SANITIZE=address,undefined \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$build" -j "$(nproc)" --target mwp1_filter_fuzzer

# The fuzzer adds what it finds to the working corpus; the committed seeds stay as they are.
work="$build/corpus-work"
findings="$build/findings"
# Reproducers of an earlier run are kept aside, not counted again.
if compgen -G "$findings/*" >/dev/null; then
  rm -rf "$findings.previous" && mv "$findings" "$findings.previous"
fi
mkdir -p "$work" "$findings"
cp -n fuzz/corpus/* fuzz/regressions/* "$work"/ 2>/dev/null || true

args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192
      -dict=fuzz/mwp1.dict -artifact_prefix="$findings/" -print_final_stats=1)
if [ "$jobs" -gt 1 ]; then
  args+=(-fork="$jobs")
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
"$build/fuzz/mwp1_filter_fuzzer" "${args[@]}" "$work" || status=$?
if [ "$status" -ne 0 ] || compgen -G "$findings/*" >/dev/null; then
  echo "fuzz: finding(s) in $findings:" >&2
  ls -l "$findings" >&2 || true
  exit 1
fi
echo "fuzz: ${seconds}s, no finding"
