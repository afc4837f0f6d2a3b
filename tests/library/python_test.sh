#!/usr/bin/env bash
# The Python module as its users get it: installed with pip from a copy of python/ (offline,
# with the system's setuptools), then its pytest suite run against the installed copy, with the
# build's library and command. Also: the module finds a library placed beside it.
# Arguments: SOURCE BUILD_LIBRARY MWP1_EXE FILTER ODT(0|1)
set -euo pipefail
source=$1 library=$2 exe=$3 filter=$4 odt=$5
python=
for candidate in /usr/bin/python3 python3; do
  if command -v "$candidate" >/dev/null && "$candidate" -c 'import pytest, setuptools' 2>/dev/null; then
    python=$candidate
    break
  fi
done
if [ -z "$python" ]; then
  echo "SKIP: no python3 with pytest and setuptools (Debian: python3-pytest python3-setuptools)"
  exit 77
fi
source "$(dirname "${BASH_SOURCE[0]}")/../../testkit/scratch_folder.sh"
make_scratch_folder python
work=$scratch
cp -r "$source/python" "$work/src"
rm -rf "$work/src/build" "$work/src"/*.egg-info
PIP_DISABLE_PIP_VERSION_CHECK=1 "$python" -m pip install --quiet --no-build-isolation --no-index \
  --target "$work/site" "$work/src" 2>&1 | grep -v "as the 'root' user" || true
[ -f "$work/site/mwp1/__init__.py" ] || { echo "FAIL: pip installed no module"; exit 1; }
cd "$work"
PYTHONPATH=$work/site MWP1_LIBRARY=$library MWP1_EXE=$exe MWP1_SAMPLES=$source/samples \
  MWP1_ODT=$odt "$python" -m pytest -q -p no:cacheprovider "$work/src/tests"
# A library beside the module is found without MWP1_LIBRARY (the filter named, as it lies
# elsewhere in the build tree).
cp "$library" "$work/site/mwp1/libmwp1.so.1"
verdict=$(env -u MWP1_LIBRARY PYTHONPATH="$work/site" MWP1_FILTER="$filter" "$python" -c \
  'import mwp1, sys; print(mwp1.identify(sys.argv[1]).verdict)' "$source/samples/letter.wp")
[[ $verdict == "Mac WordPerfect 1.0 document"* ]] || { echo "FAIL: beside the module: $verdict"; exit 1; }
echo "the installed module passes, and finds the library beside it"
