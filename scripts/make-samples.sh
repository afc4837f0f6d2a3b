#!/usr/bin/env bash
# Remakes samples/*.wp byte for byte with the project's own document writer.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
{
  cmake -S . -B "$build"
  cmake --build "$build" -j "$(nproc)" --target make_samples
} >&2
"$build/samples/make_samples" samples
ls -l samples/*.wp
