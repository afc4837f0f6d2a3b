#!/usr/bin/env bash
# Builds mwp1 and the whole-process benchmark in Release in build-bench and prints its tables:
# mwp1 text / html against libwpd's wpd2text / wpd2html (Debian libwpd-tools) on the same 16 MB
# documents, the format check's cost, peak memory by document size, parallel batches, every
# subcommand's memory at 1 to 256 MB and time per MB against text, and odt / rtf against
# LibreOffice's own import.
#
#   scripts/bench-host.sh [mwp1_host_bench options]     e.g. --rounds 5 --jobs 1,2,4,8,15
#   scripts/bench-host.sh --only outputs                docs/PERFORMANCE.md's tables alone
#
# Not part of CI: the times are the machine's. The documents (about 1 GB) are written once
# into build-bench/host-bench.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BENCH_BUILD_DIR:-build-bench}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMWP1_WERROR=ON &&
       cmake --build "$build" -j "$(nproc)" --target mwp1 mwp1_host_bench; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
cpu=$(lscpu 2>/dev/null | sed -n 's/^Model name:[[:space:]]*//p' | head -1)
echo "Machine: ${cpu:-unknown CPU}, $(nproc) CPUs online; $(c++ --version | head -1)"
echo "libwpd: $(dpkg-query -W -f='${Package} ${Version}' libwpd-tools 2>/dev/null || echo 'not installed')"
echo "Command: scripts/bench-host.sh $*"
echo
"$build/bench/mwp1_host_bench" --mwp1 "$build/cli/mwp1" --dir "$build/host-bench" "$@"
