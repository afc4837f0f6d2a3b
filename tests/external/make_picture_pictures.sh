#!/usr/bin/env bash
# Remakes docs/picture.png and docs/picture-odt.png, the manual's pictures of samples/picture.wp:
# its HTML page as Debian's headless Chromium shows it, and its OpenDocument file as headless
# LibreOffice prints it (pdftoppm turns the first page into a PNG of the same width).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target mwp1 mwp1filter >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/cli/mwp1" html samples/picture.wp -o "$work/picture.html"
"$build/cli/mwp1" odt samples/picture.wp -o "$work/picture-odt.odt"
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
chromium --headless --disable-gpu --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --hide-scrollbars "${sandbox[@]}" \
  --user-data-dir="$work/chromium" --window-size=900,700 \
  --screenshot="$PWD/docs/picture.png" "file://$work/picture.html" 2>/dev/null
echo "docs/picture.png"
soffice --headless --norestore "-env:UserInstallation=file://$work/profile" --convert-to pdf \
  --outdir "$work" "$work/picture-odt.odt" >/dev/null 2>&1
pdftoppm -png -f 1 -l 1 -singlefile -scale-to-x 900 -scale-to-y -1 -y 0 -H 700 \
  "$work/picture-odt.pdf" docs/picture-odt
echo "docs/picture-odt.png"
