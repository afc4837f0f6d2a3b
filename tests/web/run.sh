#!/usr/bin/env bash
# The page's tests: builds the page into the build tree, runs module_test.js (its module in node,
# against the command), then fetches puppeteer-core from npm once (no browser: Debian's Chromium
# drives it) and runs browser_test.js.
#   run.sh MWP1 BUILD_FOLDER [SCREENSHOT]
# Status 77 (skipped) when emscripten or Chromium is missing, with the reason.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# Both made absolute: the tests run the command from folders of their own.
mkdir -p "$2"
mwp1=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
bin=$(cd "$2" && pwd)
screenshot=${3:-$bin/web.png}
chromium=${CHROMIUM:-/usr/bin/chromium}
if ! command -v emcc >/dev/null; then
  echo "skipped: emscripten is not installed (bash scripts/install-deps.sh web)"; exit 77
fi
OUT=$bin/page MWP1_SKIP_DEPS=1 bash "$root/scripts/build-web.sh"
node "$here/module_test.js" --module "$bin/page/mwp1.js" --mwp1 "$mwp1" --samples "$root/samples" \
  --work "$bin/module-work"
if [ ! -x "$chromium" ]; then
  echo "skipped: Chromium is not installed at $chromium (bash scripts/install-deps.sh web)"; exit 77
fi
modules=$bin/npm
if [ ! -f "$modules/node_modules/puppeteer-core/package.json" ]; then
  mkdir -p "$modules"
  if ! PUPPETEER_SKIP_DOWNLOAD=1 timeout 300 npm install --prefix "$modules" --no-audit --no-fund \
       --loglevel=error puppeteer-core@24 >"$bin/npm-install.log" 2>&1; then
    echo "cannot install puppeteer-core from npm's registry (no network?):" >&2
    tail -5 "$bin/npm-install.log" >&2
    exit 1
  fi
fi
NODE_PATH=$modules/node_modules CHROMIUM=$chromium node "$here/browser_test.js" \
  --page "$bin/page/dist/index.html" --mwp1 "$mwp1" --samples "$root/samples" \
  --work "$bin/work" --screenshot "$screenshot"
