#!/usr/bin/env bash
# Builds the benchmark in Release in build-bench and prints its table: the filter's throughput
# against the limit loop measured in the same run, on every document kind at 1, 8 and 64 MB
# (the scaling), the memory per document size, what one call costs by where its loop and its
# routine are, and instructions per input byte from callgrind.
#
#   scripts/bench.sh [mwp1_bench options]      e.g. --sizes 1M --kinds text --budget 1
#
# Not part of CI: the times are the machine's. CI runs the benchmark once at 64 KB, as a test
# that only checks that both sides read every document to its end.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BENCH_BUILD_DIR:-build-bench}
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Release (-O3): the figures are for the optimised build.
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMWP1_WERROR=ON &&
       cmake --build "$build" -j "$(nproc)" --target mwp1_bench mwp1_call_distance; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
bench=$build/bench/mwp1_bench

cpu=$(lscpu 2>/dev/null | sed -n 's/^Model name:[[:space:]]*//p' | head -1)
echo "Machine: ${cpu:-unknown CPU}, $(nproc) CPUs online; $(c++ --version | head -1)"
echo "Command: scripts/bench.sh $*"
echo
"$bench" "$@"

echo
echo "What a call costs by where its loop and routine are (bench/call_distance.c): a filter's"
echo "calls go from its library to the program, as the strict limit's do"
echo
"$build/bench/mwp1_call_distance"

echo "Instructions (valgrind --tool=callgrind, 1 MB documents; only the read:"
echo "--toggle-collect=VwStreamRead for the filter, =Mwp1StrictLimitRead for the strict limit,"
echo "=Mwp1LimitRead for the table limit, each with everything it calls, the do-nothing host"
echo "routines and the HostFile's reads included). Ir/B: per input byte; Ir/text B: per byte"
echo "that reaches OutChar (the filter's text bytes; the same count divides the strict limit's)"
echo
if ! command -v valgrind >/dev/null; then
  echo "valgrind is not installed (bash scripts/install-deps.sh bench installs it)"
  exit 0
fi
printf '%-12s %11s %11s %11s %15s %15s\n' document "filter Ir/B" "strict Ir/B" "table Ir/B" \
  "filter Ir/text B" "strict Ir/text B"
count() {  # side kind -> "instructions bytes"
  local side=$1 kind=$2 function=VwStreamRead out
  [ "$side" = limit ] && function=Mwp1LimitRead
  [ "$side" = strict ] && function=Mwp1StrictLimitRead
  out=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect="$function" \
    "$bench" once "$side" "$kind" 1M 2>&1)
  echo "$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' <<<"$out") $(sed -n 's/^bytes=//p' <<<"$out")"
}
for kind in text formatting subdocs passed-over; do
  read -r filter bytes < <(count filter "$kind")
  read -r strict _ < <(count strict "$kind")
  read -r limit _ < <(count limit "$kind")
  text=$("$bench" once count "$kind" 1M | sed -n 's/^text=//p')
  awk -v k="$kind" -v f="$filter" -v s="$strict" -v l="$limit" -v b="$bytes" -v t="$text" \
    'BEGIN { printf "%-12s %11.2f %11.2f %11.2f %15.2f %15.2f\n", k, f / b, s / b, l / b, f / t, s / t }'
done
