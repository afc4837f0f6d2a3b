#!/usr/bin/env bash
# A short fuzz run on every change: fails on any crash, sanitizer report, leak, timeout or
# violated invariant. The filter through its routine table (40 s), then each of the host's parsers
# (MacBinary, BinHex, AppleSingle/AppleDouble, the format check, the host's walk of the codes, the
# locked-file reader, password recovery, the renderers driven through the filter, the QuickDraw
# picture reader; 10 s each), all under ASan and UBSan; then the BinHex target again in a Debug
# build, where a call in tail position stays a call, so that a decoder recursing per input byte
# overflows the stack on its kept finding. The targets run at once, each on a core of its own, and
# the Debug build is made while the others fuzz: each target is fuzzed as long as before, in
# about a minute of the step's time. Longer runs: bash scripts/fuzz.sh SECONDS TARGET... (see
# docs/TESTING.md, Robustness).
set -euo pipefail
cd "$(dirname "$0")/../.."
mkdir -p build-fuzz-debug
FUZZ_BUILD_TYPE=Debug FUZZ_BUILD_DIR=build-fuzz-debug \
  bash scripts/fuzz.sh "${CI_FUZZ_DEBUG_SECONDS:-10}" binhex >build-fuzz-debug/fuzz.log 2>&1 &
debug=$!
status=0
FUZZ_PARALLEL=1 bash scripts/fuzz.sh "${CI_FUZZ_HOST_SECONDS:-10}" \
  "filter:${CI_FUZZ_SECONDS:-40}" host || status=$?
debug_status=0
wait "$debug" || debug_status=$?
echo "==> the Debug build's BinHex target"
cat build-fuzz-debug/fuzz.log
[ "$status" -eq 0 ] && [ "$debug_status" -eq 0 ]
