#!/usr/bin/env bash
# mwp1-batch-parallel (installed under that name; scripts/batch-parallel.sh in the sources):
# spreads a batch over several processes or machines with GNU parallel (Debian: parallel):
# splits LIST into shards, runs `mwp1 MODE --from-list - -o OUT --report -` on each, and merges
# the shards' report records, in the order of LIST, into one report.
#
#   mwp1-batch-parallel LIST OUT [options] [-- MWP1-OPTIONS...]
#
#   --mode MODE        text, html (default), rtf, odt or trace, as mwp1 has it
#   -S, --sshlogin L   a machine to run shards on, as parallel takes it (user@host, N/host,
#                      : for this machine); may be given several times. Default: this machine.
#   -j, --jobs N       shards running at once on each machine (default: one per core)
#   --shards-per-job N split LIST into N shards per running job (default 4: small shards keep
#                      every machine busy to the end)
#   --report FILE      the merged report (default: standard output)
#   --mwp1 PROGRAM     the mwp1 to run on every machine (default: mwp1 on each one's PATH)
#   -0                 LIST is NUL-separated
#   -- ...             further options for mwp1 (--force, --buffer-kb 64, ...)
#
# Every machine needs mwp1 (and its filter library) installed, and must reach the files of LIST
# and the folder OUT at the same paths (a shared folder); relative paths are taken from this
# folder, which must exist at the same path everywhere. Each shard's list goes to its machine on
# standard input and its report comes back on standard output, so nothing else is copied.
#
# Exit status: 0 when every file was converted or refused as no document; 1 when a file failed
# or was damaged (as mwp1); 2 for bad usage or when a shard could not run.
set -euo pipefail

usage() {
  sed -n '/^#   mwp1-batch-parallel /,/^# Exit status/p' "$0" | sed 's/^# \{0,1\}//' | sed '$d' >&2
  exit 2
}

[ $# -ge 2 ] || usage
list=$1 out=$2
shift 2
mode=html jobs= shardsPerJob=4 report=- mwp1=mwp1 nul=false
logins=()
while [ $# -gt 0 ]; do
  case "$1" in
    --mode) mode=${2:?--mode takes a mode}; shift 2 ;;
    -S|--sshlogin) logins+=(-S "${2:?$1 takes a login}"); shift 2 ;;
    -j|--jobs) jobs=${2:?$1 takes a number}; shift 2 ;;
    --shards-per-job) shardsPerJob=${2:?--shards-per-job takes a number}; shift 2 ;;
    --report) report=${2:?--report takes a file}; shift 2 ;;
    --mwp1) mwp1=${2:?--mwp1 takes a program}; shift 2 ;;
    -0) nul=true; shift ;;
    --) shift; break ;;
    *) echo "mwp1-batch-parallel: unknown option $1" >&2; usage ;;
  esac
done
case "$mode" in text|html|rtf|odt|trace) ;; *) echo "mwp1-batch-parallel: no mode $mode" >&2; exit 2 ;; esac
[[ "$shardsPerJob" =~ ^[1-9][0-9]*$ ]] || { echo "mwp1-batch-parallel: --shards-per-job takes a number" >&2; exit 2; }
[ -f "$list" ] || { echo "mwp1-batch-parallel: $list: no such list" >&2; exit 2; }
command -v parallel >/dev/null || { echo "mwp1-batch-parallel: GNU parallel is not installed (Debian: parallel)" >&2; exit 2; }

# OUT as an absolute path, so that every machine writes to the same place.
mkdir -p "$out"
out=$(cd "$out" && pwd)

options=()
[ -n "$jobs" ] && options+=(--jobs "$jobs")
if $nul; then
  options+=(--recend '\0')
  from=(--from-list - -0)
else
  from=(--from-list -)
fi

joblog=$(mktemp)
merged=$(mktemp)
trap 'rm -f "$joblog" "$merged"' EXIT
# --pipepart hands each shard a part of LIST, cut at record ends; -k keeps the shards' output in
# the order of LIST; -q passes the command's words through unchanged to the remote shell.
set +e
parallel --pipepart -a "$list" --block "-$shardsPerJob" -k -q --wd "$PWD" --joblog "$joblog" \
  "${logins[@]}" "${options[@]}" \
  "$mwp1" "$mode" "${from[@]}" -o "$out" --report - "$@" >"$merged"
set -e

# The worst exit status of the shards: mwp1's own 0, 1 or 2; anything else (the command could
# not run, a machine was lost) is 2.
worst=0
while IFS=$'\t' read -r _ _ _ _ _ _ exitval signal _; do
  [[ "$exitval" =~ ^[0-9]+$ ]] || continue
  code=$exitval
  { [ "$signal" != 0 ] || [ "$code" -gt 2 ]; } && code=2
  [ "$code" -gt "$worst" ] && worst=$code
done <"$joblog"

count() { grep -c "\"status\":\"$1\"" "$merged" || true; }
echo "mwp1-batch-parallel: $(wc -l <"$merged") files: $(count converted) converted, $(count damaged) damaged," \
     "$(count refused) refused, $(count failed) failed ($(($(wc -l <"$joblog") - 1)) shards)" >&2
if [ "$report" = - ]; then cat "$merged"; else cp "$merged" "$report"; fi
exit "$worst"
