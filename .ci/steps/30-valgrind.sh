#!/usr/bin/env bash
# The unit tests and the replays of the fuzz findings and seeds (the filter's and the host's
# targets), once each under valgrind: no invalid access, no use of an uninitialised value, no
# definite leak. They run from the build of scripts/test.sh, which is this configuration (a
# build tree of its own would compile the same sources a second time); run alone, the step
# makes that build's three programs itself.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DMWP1_WERROR=ON -DBUILD_TESTING=ON -DMWP1_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target mwp1_tests mwp1_fuzz_replay mwp1_fuzz_host_replay
vg=(valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite --quiet)
# The three runs at once (valgrind runs a program on one core), each into a log of its own, shown
# after; any failing run fails the step.
logs=$build/valgrind
mkdir -p "$logs"
"${vg[@]}" "$build/tests/filter/mwp1_tests" --gtest_brief=1 >"$logs/tests.log" 2>&1 &
tests=$!
"${vg[@]}" "$build/fuzz/mwp1_fuzz_replay" fuzz/regressions fuzz/corpus >"$logs/replay.log" 2>&1 &
replay=$!
"${vg[@]}" "$build/fuzz/mwp1_fuzz_host_replay" fuzz/host-regressions fuzz/host-corpus \
  >"$logs/host-replay.log" 2>&1 &
host_replay=$!
failed=0
for run in tests:$tests replay:$replay host-replay:$host_replay; do
  status=0
  wait "${run#*:}" || status=$?
  cat "$logs/${run%%:*}.log"
  if [ "$status" -ne 0 ]; then
    echo "valgrind: ${run%%:*} failed (status $status)" >&2
    failed=1
  fi
done
exit "$failed"
