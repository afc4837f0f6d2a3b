#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 14 (-fsanitize=fuzzer,address,undefined) in build-fuzz
# and runs each named target for SECONDS (default 60) on a copy of its seeds and kept findings.
# Exits non-zero on any finding; the reproducer is left in build-fuzz/findings/TARGET/.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
#     TARGET: filter (the default: the filter through its routine table), one of the host's
#     parsers (macbinary binhex apple identify code_walk locked recovery render), host (all of
#     those) or all (the filter and the host's)
#   FUZZ_JOBS=8 bash scripts/fuzz.sh 3600     # several processes (libFuzzer -fork)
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
for t in "${@:-filter}"; do
  case "$t" in
    all) targets+=(filter "${host_targets[@]}") ;;
    host) targets+=("${host_targets[@]}") ;;
    filter) targets+=(filter) ;;
    *)
      if [[ " ${host_targets[*]} " != *" $t "* ]]; then
        echo "fuzz: no target $t (filter, ${host_targets[*]}, host, all)" >&2
        exit 2
      fi
      targets+=("$t")
      ;;
  esac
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
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-8}" --target "${programs[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The document codes help where the input is (or holds) a document.
dict_for() {
  case "$1" in filter | identify | code_walk | render) echo "-dict=fuzz/mwp1.dict" ;; esac
}

failed=()
for t in "${targets[@]}"; do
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
    failed+=("$t")
  fi
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz: findings in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: ${targets[*]}: ${seconds}s each, no finding"
