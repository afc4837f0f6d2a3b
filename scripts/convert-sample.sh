#!/usr/bin/env bash
# Installs what the mwp1 command needs (scripts/packages-sample.txt), builds the command and the
# filter only (no tests), then converts samples/letter.wp to HTML on standard output. The build's
# chatter goes to a log file, shown only when the build fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh sample
build=${BUILD_DIR:-build}
mkdir -p "$build"
log=$build/convert-sample.log
# A fresh build folder is configured without the tests (they need packages the sample does not);
# one that exists keeps its configuration (scripts/test.sh turns the tests on).
if ! { { [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DBUILD_TESTING=OFF; } &&
       cmake --build "$build" -j "$(nproc)" --target mwp1; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "convert-sample.sh: the build failed (its log is above and in $log)" >&2
  exit 1
fi
echo "convert-sample.sh: built $build/cli/mwp1 (log: $log); samples/letter.wp as HTML:" >&2
exec "$build/cli/mwp1" html samples/letter.wp
