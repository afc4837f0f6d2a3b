#!/usr/bin/env bash
# The filter's home: 32-bit Windows. Cross-builds mwp1filter.dll, mwp1hostutil.dll, the trace
# host and the unit tests with mingw-w64, checks the DLLs' export and import tables, then, when
# wine can be had, runs the unit tests under wine, and the trace host, whose trace must equal the
# Linux build's.
#
# Allowed imports (what a 32-bit Windows host process already has, and our own utility DLL):
#   mwp1filter.dll        KERNEL32.dll, msvcrt.dll, mwp1hostutil.dll
#   mwp1hostutil.dll      KERNEL32.dll, msvcrt.dll
#   mwp1_trace_host.exe   KERNEL32.dll, msvcrt.dll (the filter is loaded with LoadLibrary)
#   mwp1_unit_tests.exe   KERNEL32.dll, msvcrt.dll, mwp1hostutil.dll (the filter is linked in)
# msvcrt.dll is the system C runtime that mingw-w64 programs use; libgcc and the C++ runtime are
# linked in, so no libgcc_s_*.dll, libstdc++-6.dll or libwinpthread-1.dll may appear.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-win32
main=${BUILD_DIR:-build}   # the 64-bit Linux build of scripts/test.sh
objdump=i686-w64-mingw32-objdump

# The unit tests as a Windows program, built with the posix-threads compiler for GoogleTest: a
# build tree of its own, made while the DLLs' tree is built (checked below, after the DLLs).
tests=$build/unit-tests
mkdir -p "$tests"
{ cmake -S . -B "$tests" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw.cmake -DMWP1_WERROR=ON \
    -DMWP1_BUILD_TESTS=OFF -DMWP1_BUILD_TOOLS=OFF -DMWP1_MINGW_THREADS=posix \
    -DMWP1_WINDOWS_UNIT_TESTS=ON >/dev/null &&
  cmake --build "$tests" -j "$(nproc)" --target mwp1_unit_tests; } >"$tests/build.log" 2>&1 &
tests_build=$!

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw.cmake -DMWP1_WERROR=ON \
  -DMWP1_BUILD_TESTS=OFF -DMWP1_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
bin=$build/bin

# Names in the export table, one a line.
exports_of() {
  "$objdump" -p "$1" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' | sort
}
# Names of the imported DLLs, one a line, as the table spells them.
imports_of() {
  "$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort
}
check_pe32() {
  "$objdump" -f "$1" | grep -q 'file format pei-i386' || { echo "$1 is not a 32-bit x86 PE file" >&2; exit 1; }
}
check_exports() {  # file, expected names (one a line)
  if ! diff <(sort <<<"$2") <(exports_of "$1") >/dev/null; then
    echo "$1 exports differ from the list (< expected, > found):" >&2
    diff <(sort <<<"$2") <(exports_of "$1") >&2 || true
    exit 1
  fi
}
check_imports() {  # file, allowed DLL names (one a line, compared without case)
  local unexpected
  unexpected=$(imports_of "$1" | tr 'A-Z' 'a-z' | grep -vxF -f <(tr 'A-Z' 'a-z' <<<"$2") || true)
  if [ -n "$unexpected" ]; then
    echo "$1 imports unexpected DLLs: $unexpected" >&2
    exit 1
  fi
}

system=$'KERNEL32.dll\nmsvcrt.dll'
for file in "$bin/mwp1filter.dll" "$bin/mwp1hostutil.dll" "$bin/mwp1_trace_host.exe"; do
  check_pe32 "$file"
done
check_exports "$bin/mwp1filter.dll" "$(cat tests/filter/expected_exports.txt)"
check_exports "$bin/mwp1hostutil.dll" $'UTGetGlobalOption\nUTSetGlobalOption\nUTClearGlobalOption'
check_imports "$bin/mwp1filter.dll" "$system"$'\nmwp1hostutil.dll'
check_imports "$bin/mwp1hostutil.dll" "$system"
check_imports "$bin/mwp1_trace_host.exe" "$system"
grep -qx 'mwp1hostutil.dll' <<<"$(imports_of "$bin/mwp1filter.dll")" || {
  echo "mwp1filter.dll does not import mwp1hostutil.dll" >&2; exit 1; }
# The filter's storage comes from the process heap.
headers=$("$objdump" -p "$bin/mwp1filter.dll")
for function in GetProcessHeap HeapAlloc HeapFree; do
  grep -qE "^[[:space:]]+[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+$function\$" <<<"$headers" || {
    echo "mwp1filter.dll does not import $function" >&2; exit 1; }
done
echo "mwp1filter.dll: exports $(exports_of "$bin/mwp1filter.dll" | wc -l) names, the Vw family exactly;" \
  "imports $(imports_of "$bin/mwp1filter.dll" | tr '\n' ' ')"

# The unit tests' build, started above.
if ! wait "$tests_build"; then
  cat "$tests/build.log" >&2
  echo "the Windows unit tests did not build" >&2
  exit 1
fi
check_pe32 "$tests/bin/mwp1_unit_tests.exe"
check_imports "$tests/bin/mwp1_unit_tests.exe" "$system"$'\nmwp1hostutil.dll'

# ---- The unit tests and the trace host under wine, when wine can be had ---------------------

have_wine() { command -v wine >/dev/null 2>&1 && dpkg -s wine32:i386 >/dev/null 2>&1; }
if ! have_wine; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: wine32 is not installed and this is not root; Windows build checked, not run"
    exit 0
  fi
  started=$(date +%s)
  # wine32 is an i386 package: the architecture must be known to dpkg before apt can find it.
  if ! { dpkg --add-architecture i386 &&
         timeout 600 apt-get -o DPkg::Lock::Timeout=120 update -qq &&
         DEBIAN_FRONTEND=noninteractive timeout 600 apt-get -o DPkg::Lock::Timeout=120 install \
           -y -qq --no-install-recommends wine wine32:i386 >/dev/null; }; then
    echo "SKIPPED: wine32 could not be installed; Windows build checked, not run"
    exit 0
  fi
  echo "wine installed in $(( $(date +%s) - started )) s"
fi

# A private wine prefix, without the Mono and Gecko installers that it would offer.
export WINEPREFIX=$PWD/$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine_started=0
finish() { [ "$wine_started" = 1 ] && wineserver -k >/dev/null 2>&1 || true; }
trap finish EXIT

source .ci/lib/trace-documents.sh
make_trace_documents "$build/trace-documents"
linux_trace "$build/trace-linux.txt"
wine_started=1
# Does wine run programs here at all? Without arguments the trace host prints its usage and
# ends with status 2 (the first run also makes the prefix).
status=0
timeout 300 wine "$bin/mwp1_trace_host.exe" >/dev/null 2>&1 || status=$?
if [ "$status" -ne 2 ]; then
  echo "SKIPPED: wine does not run programs here (status $status); Windows build checked, not run"
  exit 0
fi
if ! timeout 300 wine "$tests/bin/mwp1_unit_tests.exe" --gtest_brief=1 >"$build/unit-tests.txt" 2>&1; then
  echo "the unit tests fail on Windows (under wine):" >&2
  tail -40 "$build/unit-tests.txt" >&2
  exit 1
fi
echo "wine: $(grep -E '^\[  PASSED  \]' "$build/unit-tests.txt")"

# The program finds mwp1filter.dll, and it mwp1hostutil.dll, in its own folder.
if ! timeout 300 wine "$bin/mwp1_trace_host.exe" --buffer-kb 1 "${files[@]}" >"$build/trace-wine.txt"; then
  echo "the Windows trace host failed under wine" >&2
  tail -5 "$build/trace-wine.txt" >&2
  exit 1
fi
if ! cmp -s "$build/trace-linux.txt" "$build/trace-wine.txt"; then
  echo "the Windows build under wine reports differently from the Linux build:" >&2
  diff "$build/trace-linux.txt" "$build/trace-wine.txt" | head -40 >&2
  exit 1
fi
echo "wine: ${#files[@]} documents, $(wc -l <"$build/trace-wine.txt") calls, identical to the Linux build's"
