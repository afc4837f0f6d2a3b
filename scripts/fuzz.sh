#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 14 (-fsanitize=fuzzer,address,undefined) in build-fuzz
# and runs each named target for SECONDS (default 60) on a copy of its seeds and kept findings.
# Exits non-zero on any finding; the reproducer is left in build-fuzz/findings/TARGET/.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
#     TARGET: filter (the default: the filter through its routine table), one of the host's
#     parsers (macbinary binhex apple identify code_walk locked recovery render), host (all of
#     those) or all (the filter and the host's)
#     A target may carry its own time, TARGET:SECONDS (filter:40 host: the filter 40 s, the
#     host's parsers SECONDS each).
#   FUZZ_JOBS=8 bash scripts/fuzz.sh 3600     # several processes (libFuzzer -fork)
#   FUZZ_PARALLEL=1 bash scripts/fuzz.sh 10 all  # the targets at once, each on its own core
#   FUZZ_BUILD_TYPE=Debug FUZZ_BUILD_DIR=build-fuzz-debug bash scripts/fuzz.sh 10 binhex
#
# Before a target is fuzzed, its kept findings run whole (the fuzzing run cuts every input to
# -max_len) on a stack of FUZZ_STACK_KB (default 2048): a decoder that recurses per input byte
# overflows it, in a Debug build above all, where no call becomes a jump.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
jobs=${FUZZ_JOBS:-1}
build=${FUZZ_BUILD_DIR:-build-fuzz}
build_type=${FUZZ_BUILD_TYPE:-RelWithDebInfo}
stack_kb=${FUZZ_STACK_KB:-2048}
cc=${FUZZ_CC:-clang-14}
cxx=${FUZZ_CXX:-clang++-14}
# pict: the QuickDraw picture reader, a program of its own (mwp1_pict_fuzzer, fuzz/pict-corpus).
host_targets=(macbinary binhex apple identify code_walk locked recovery render pict)

targets=()
declare -A seconds_of
for word in "${@:-filter}"; do
  t=${word%%:*}
  s=$seconds
  if [[ $word == *:* ]]; then s=${word#*:}; fi
  if ! [[ $s =~ ^[0-9]+$ ]]; then
    echo "fuzz: $word: the seconds are not a number" >&2
    exit 2
  fi
  case "$t" in
    all) named=(filter "${host_targets[@]}") ;;
    host) named=("${host_targets[@]}") ;;
    filter) named=(filter) ;;
    *)
      if [[ " ${host_targets[*]} " != *" $t "* ]]; then
        echo "fuzz: no target $t (filter, ${host_targets[*]}, host, all)" >&2
        exit 2
      fi
      named=("$t")
      ;;
  esac
  for n in "${named[@]}"; do
    targets+=("$n")
    seconds_of[$n]=$s
  done
done

cmake -S . -B "$build" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE="$build_type" -DMWP1_WERROR=ON -DMWP1_FUZZ=ON -DMWP1_BUILD_TESTS=OFF \
  -DMWP1_SANITIZE=address,undefined \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
programs=()
for t in "${targets[@]}"; do
  case "$t" in
    filter) programs+=(mwp1_filter_fuzzer) ;;
    pict) programs+=(mwp1_pict_fuzzer) ;;
    *) programs+=("mwp1_host_fuzzer_$t") ;;
  esac
done
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-$(nproc)}" --target "${programs[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The document codes help where the input is (or holds) a document.
dict_for() {
  case "$1" in filter | identify | code_walk | render) echo "-dict=fuzz/mwp1.dict" ;; esac
}

# Replays the target's kept findings, then fuzzes it for its seconds; status 1 on any finding.
fuzz_target() {
  local t=$1 seconds=${seconds_of[$1]}
  local program sources work findings status kept args dict s
  if [ "$t" = filter ]; then
    program="$build/fuzz/mwp1_filter_fuzzer"
    sources=(fuzz/corpus fuzz/regressions)
  elif [ "$t" = pict ]; then
    program="$build/fuzz/mwp1_pict_fuzzer"
    sources=(fuzz/pict-corpus fuzz/pict-regressions)
  else
    program="$build/fuzz/mwp1_host_fuzzer_$t"
    sources=("fuzz/host-corpus/$t" "fuzz/host-regressions/$t")
  fi
  # The fuzzer adds what it finds to the working corpus; the committed seeds stay as they are.
  work="$build/corpus-work/$t"
  findings="$build/findings/$t"
  # Reproducers of an earlier run are kept aside, not counted again.
  if compgen -G "$findings/*" >/dev/null; then
    rm -rf "$findings.previous" && mv "$findings" "$findings.previous"
  fi
  mkdir -p "$work" "$findings"
  for s in "${sources[@]}"; do
    if [ -d "$s" ]; then cp -n "$s"/* "$work"/ 2>/dev/null || true; fi
  done

  status=0
  kept=()
  if [ -d "${sources[1]}" ]; then mapfile -t kept < <(find "${sources[1]}" -type f | sort); fi
  if [ "${#kept[@]}" -gt 0 ]; then
    (ulimit -s "$stack_kb" && "$program" -artifact_prefix="$findings/" "${kept[@]}") \
      >"$findings.replay.log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
      echo "fuzz: $t: a kept finding fails on a ${stack_kb} KB stack (see $findings.replay.log)" >&2
      tail -20 "$findings.replay.log" >&2
    fi
  fi
  if [ "$status" -eq 0 ]; then
    args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192
          -artifact_prefix="$findings/" -print_final_stats=1)
    dict=$(dict_for "$t")
    if [ -n "$dict" ]; then args+=("$dict"); fi
    if [ "$jobs" -gt 1 ]; then args+=(-fork="$jobs"); fi
    echo "fuzz: $t for ${seconds}s"
    "$program" "${args[@]}" "$work" || status=$?
  fi
  if [ "$status" -ne 0 ] || compgen -G "$findings/*" >/dev/null; then
    echo "fuzz: $t: finding(s) in $findings:" >&2
    ls -l "$findings" >&2 || true
    return 1
  fi
}

failed=()
if [ "${FUZZ_PARALLEL:-0}" = 1 ]; then
  # Each target into a log of its own (shown when it has ended), all at once.
  declare -A pid_of
  for t in "${targets[@]}"; do
    mkdir -p "$build/findings"
    fuzz_target "$t" >"$build/findings/$t.log" 2>&1 &
    pid_of[$t]=$!
  done
  for t in "${targets[@]}"; do
    wait "${pid_of[$t]}" || failed+=("$t")
    cat "$build/findings/$t.log"
  done
else
  for t in "${targets[@]}"; do
    fuzz_target "$t" || failed+=("$t")
  done
fi
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz: findings in: ${failed[*]}" >&2
  exit 1
fi
summary=()
for t in "${targets[@]}"; do summary+=("$t ${seconds_of[$t]}s"); done
echo "fuzz: no finding ($(IFS=,; echo "${summary[*]}" | sed 's/,/, /g'))"
