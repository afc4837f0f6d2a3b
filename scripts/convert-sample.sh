#!/usr/bin/env bash
# Builds the project, then converts samples/letter.wp to HTML on standard output (text until the
# HTML renderer is part of the build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
{
  cmake -S . -B "$build"
  cmake --build "$build" -j "$(nproc)" --target mwp1
} >&2
if [ -e host/html_renderer.h ]; then
  exec "$build/cli/mwp1" html samples/letter.wp
else
  exec "$build/cli/mwp1" text samples/letter.wp
fi
