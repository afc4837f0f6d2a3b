#!/usr/bin/env bash
# The filter's home ABI on Linux: a 32-bit x86 build (-m32) of the filter, the host utility
# stand-in, the tools and the whole test suite, with warnings as errors; the compile-time ABI
# checks in filter/abi_checks.cpp hold on this build or it does not compile. Then the dynamic
# exports, and the trace host's output on the same documents compared with the 64-bit build's.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-x86
main=${BUILD_DIR:-build}   # the 64-bit build of scripts/test.sh

# The mwp1 command links libcrypto (SHA-256 of the batch report): its i386 build is needed.
# An i386 package: the architecture must be known to dpkg first; the amd64 package goes along,
# since the two must be of one version.
if ! dpkg -s libssl-dev:i386 >/dev/null 2>&1; then
  dpkg --add-architecture i386
  timeout 600 apt-get -o DPkg::Lock::Timeout=120 update -qq
  DEBIAN_FRONTEND=noninteractive timeout 600 apt-get -o DPkg::Lock::Timeout=120 install \
    -y -qq --no-install-recommends libssl-dev:i386 libssl-dev >/dev/null
fi

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-linux.cmake -DMWP1_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
# All but the page's test, as in 20-sanitizers.sh: the page is the same WebAssembly on every
# build, tested by 70-web.sh.
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure -E '^web_page_in_chromium$'

filter=$build/libmwp1filter.so
for lib in "$filter" "$build/libmwp1hostutil.so" "$build/tests/filter/mwp1_tests"; do
  header=$(readelf -h "$lib")
  grep -q 'Class: *ELF32' <<<"$header" && grep -q 'Machine: *Intel 80386' <<<"$header" || {
    echo "$lib is not a 32-bit x86 ELF file" >&2; exit 1; }
done
cmake -DLIBRARY="$filter" -DEXPECTED=tests/filter/expected_exports.txt -P tests/filter/check_exports.cmake
echo "32-bit exports: $(nm -D --defined-only "$filter" | wc -l) names, the Vw family exactly"

# The same documents through the 32-bit and the 64-bit trace host.
source .ci/lib/trace-documents.sh
make_trace_documents "$build/trace-documents"
"$build/trace_host/mwp1_trace_host" --filter "$filter" --buffer-kb 1 "${files[@]}" >"$build/trace-32.txt"
linux_trace "$build/trace-64.txt"
if ! cmp -s "$build/trace-32.txt" "$build/trace-64.txt"; then
  echo "the 32-bit and 64-bit builds report differently:" >&2
  diff "$build/trace-64.txt" "$build/trace-32.txt" | head -40 >&2
  exit 1
fi
echo "trace host: ${#files[@]} documents, $(wc -l <"$build/trace-32.txt") calls, identical on 32 and 64 bits"
