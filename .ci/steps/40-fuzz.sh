#!/usr/bin/env bash
# A short fuzz run on every change: fails on any crash, sanitizer report, leak, timeout or
# violated invariant. The filter through its routine table, then each of the host's parsers
# (MacBinary, BinHex, AppleSingle/AppleDouble, the format check, the host's walk of the codes, the
# locked-file reader, password recovery, the renderers driven through the filter, the QuickDraw
# picture reader), all under ASan and UBSan; then the BinHex target again in a Debug build, where
# a call in tail position stays a call, so that a decoder recursing per input byte overflows the
# stack on its kept finding. About two and a half minutes of fuzzing in all. Longer runs: bash
# scripts/fuzz.sh SECONDS TARGET... (see docs/TESTING.md, Robustness).
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/fuzz.sh "${CI_FUZZ_SECONDS:-40}" filter
bash scripts/fuzz.sh "${CI_FUZZ_HOST_SECONDS:-10}" host
FUZZ_BUILD_TYPE=Debug FUZZ_BUILD_DIR=build-fuzz-debug \
  bash scripts/fuzz.sh "${CI_FUZZ_DEBUG_SECONDS:-10}" binhex
