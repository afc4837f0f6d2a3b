#!/usr/bin/env bash
# Remakes docs/letter-rtf.png and docs/letter-odt.png, the README's and the manual's pictures of
# the RTF and OpenDocument outputs: builds mwp1, converts samples/letter.wp to both, lets
# Debian's headless LibreOffice print each to PDF, and pdftoppm (poppler-utils) turns the first
# page into a PNG of the same width as docs/letter.png.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target mwp1 mwp1filter >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/cli/mwp1" rtf samples/letter.wp -o "$work/letter-rtf.rtf"
"$build/cli/mwp1" odt samples/letter.wp -o "$work/letter-odt.odt"
soffice --headless --norestore "-env:UserInstallation=file://$work/profile" --convert-to pdf \
  --outdir "$work" "$work/letter-rtf.rtf" "$work/letter-odt.odt" >/dev/null 2>&1
for kind in rtf odt; do
  pdftoppm -png -f 1 -l 1 -singlefile -scale-to-x 900 -scale-to-y -1 "$work/letter-$kind.pdf" \
    "docs/letter-$kind"
  echo "docs/letter-$kind.png"
done
