#!/usr/bin/env bash
# The unit tests and the replays of the fuzz findings and seeds (the filter's and the host's
# targets), once each under valgrind: no invalid access, no use of an uninitialised value, no
# definite leak.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-valgrind
cmake -S . -B "$build" -DMWP1_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target mwp1_tests mwp1_fuzz_replay mwp1_fuzz_host_replay
vg=(valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite --quiet)
"${vg[@]}" "$build/tests/filter/mwp1_tests" --gtest_brief=1
"${vg[@]}" "$build/fuzz/mwp1_fuzz_replay" fuzz/regressions fuzz/corpus
"${vg[@]}" "$build/fuzz/mwp1_fuzz_host_replay" fuzz/host-regressions fuzz/host-corpus
