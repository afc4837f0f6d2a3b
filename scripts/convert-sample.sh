#!/usr/bin/env bash
# Builds the project, then converts samples/letter.wp to HTML on standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
{
  cmake -S . -B "$build"
  cmake --build "$build" -j "$(nproc)" --target mwp1
} >&2
exec "$build/cli/mwp1" html samples/letter.wp
