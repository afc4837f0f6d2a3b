#!/usr/bin/env bash
# Remakes docs/letter.png, the picture of the HTML output in the README and the manual: builds
# mwp1, converts samples/letter.wp, and lets Debian's headless Chromium take the screenshot.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target mwp1 mwp1filter >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/cli/mwp1" html samples/letter.wp -o "$work/letter.html"
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
chromium --headless --disable-gpu --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --hide-scrollbars "${sandbox[@]}" \
  --user-data-dir="$work/profile" --window-size=900,1100 \
  --screenshot="$PWD/docs/letter.png" "file://$work/letter.html" 2>/dev/null
echo "docs/letter.png"
