#!/usr/bin/env bash
# The page that converts in the browser: emscripten (scripts/packages-web.txt) builds it, and
# the test drives it in Debian's Chromium, headless, against the command's outputs. Then its
# size, and the packages with the page in them.
set -euo pipefail
cd "$(dirname "$0")/../.."
main=${BUILD_DIR:-build}
bash scripts/install-deps.sh web
[ -x "$main/cli/mwp1" ] || { cmake -S . -B "$main" -DMWP1_WERROR=ON >/dev/null &&
  cmake --build "$main" -j "$(nproc)" --target mwp1 >/dev/null; }
bash tests/web/run.sh "$main/cli/mwp1" "$main/tests/web"
page=$main/tests/web/page/dist/index.html
echo "web page: $(stat -c %s "$page") bytes, $(gzip -9c "$page" | wc -c) compressed (gzip -9)"
# The packages as CI makes them hold the page just built: the build installs it, and its
# package tests, run again, expect it in the installed tree and in the .deb.
cmake -S . -B "$main" -DMWP1_WEB_PAGE="$(cd "$(dirname "$page")" && pwd)/index.html" >/dev/null
cmake --build "$main" -j "$(nproc)" >/dev/null  # what the package tests install
ctest --test-dir "$main" --no-tests=error --output-on-failure \
  -R '^(package_installs_moves_and_builds_hosts|package_deb_passes_lintian)$'
