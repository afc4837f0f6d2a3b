#!/usr/bin/env bash
# Installs what the whole test suite needs (scripts/packages-sample.txt and packages-test.txt),
# builds everything with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh sample test
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DMWP1_WERROR=ON -DBUILD_TESTING=ON -DMWP1_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure
