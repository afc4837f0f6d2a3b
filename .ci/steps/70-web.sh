#!/usr/bin/env bash
# The page that converts in the browser: emscripten (scripts/packages-web.txt) builds it, and
# the test drives it in Debian's Chromium, headless, against the command's outputs. Then its
# size.
set -euo pipefail
cd "$(dirname "$0")/../.."
main=${BUILD_DIR:-build}
bash scripts/install-deps.sh web
[ -x "$main/cli/mwp1" ] || { cmake -S . -B "$main" -DMWP1_WERROR=ON >/dev/null &&
  cmake --build "$main" -j "$(nproc)" --target mwp1 >/dev/null; }
bash tests/web/run.sh "$main/cli/mwp1" "$main/tests/web"
page=$main/tests/web/page/dist/index.html
echo "web page: $(stat -c %s "$page") bytes, $(gzip -9c "$page" | wc -c) compressed (gzip -9)"
