#!/usr/bin/env bash
# A short fuzz run on every change: fails on any crash, sanitizer report, leak, timeout or
# violated host invariant. Longer runs: bash scripts/fuzz.sh SECONDS (see the README).
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/fuzz.sh "${CI_FUZZ_SECONDS:-60}"
