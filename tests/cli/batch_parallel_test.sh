#!/usr/bin/env bash
# scripts/batch-parallel.sh on this machine only (-S :): 1,000 small generated files (documents,
# wrapped documents, plain text, empty files) in four shards, against one serial run of the same
# list. The merged report must equal the serial report (times and the output folder's name
# aside) and the outputs must be the same files.
#   batch_parallel_test.sh MWP1 MAKE_BATCH SCRIPT
set -euo pipefail
mwp1=$1 make_batch=$2 script=$3
if ! command -v parallel >/dev/null; then
  echo "GNU parallel is not installed (Debian: parallel): skipped"
  exit 77
fi
source "$(dirname "${BASH_SOURCE[0]}")/../../testkit/scratch_folder.sh"
make_scratch_folder batch-parallel
work=$scratch
cd "$work"
"$make_batch" files 1000
find files -type f | LC_ALL=C sort >list.txt
[ "$(wc -l <list.txt)" -eq 1000 ]

set +e
"$mwp1" html --from-list list.txt -o serial --report serial.jsonl 2>serial.err
serialStatus=$?
"$script" list.txt sharded -S : --jobs 4 --shards-per-job 1 --mwp1 "$mwp1" --report sharded.jsonl 2>sharded.err
shardedStatus=$?
set -e

strip() { sed -e 's/,"seconds":[0-9.]*}$/}/' -e "s#\"output\":\"$2/#\"output\":\"OUT/#" "$1"; }
if ! diff <(strip serial.jsonl serial) <(strip sharded.jsonl "$work/sharded") >report.diff; then
  echo "the merged report differs from the serial one:"; head -20 report.diff; exit 1
fi
diff -r serial sharded
[ "$serialStatus" = "$shardedStatus" ] || { echo "exit $serialStatus serial, $shardedStatus sharded"; exit 1; }
shards=$(grep -c '^mwp1-batch-parallel: 1000 files: .* (4 shards)$' sharded.err || true)
[ "$shards" = 1 ] || { echo "no summary of 4 shards:"; cat sharded.err; exit 1; }
converted=$(grep -c '"status":"converted"' serial.jsonl)
[ "$converted" -gt 800 ] || { echo "only $converted converted"; exit 1; }
echo "1000 files, $converted converted: the 4 shards' merged report and outputs equal the serial run's"
