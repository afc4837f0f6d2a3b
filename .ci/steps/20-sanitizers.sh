#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer (clang 14, so
# that -fsanitize=function checks every call through the routine tables too). Any report fails
# the step: the build passes -fno-sanitize-recover=all.
#
# The filter is a shared library linked with --no-undefined, so every binary uses the shared
# sanitizer runtime (-shared-libsan), found through an rpath to clang's runtime directory.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-asan
runtime=$(clang-14 -print-runtime-dir)
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DMWP1_WERROR=ON -DMWP1_SANITIZE=address,undefined \
  -DCMAKE_EXE_LINKER_FLAGS="-shared-libsan -Wl,-rpath,$runtime" \
  -DCMAKE_SHARED_LINKER_FLAGS="-shared-libsan -Wl,-rpath,$runtime" >/dev/null
cmake --build "$build" -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# All but the page's test: the page is WebAssembly that emscripten builds whatever this build's
# compiler, and it is compared with the command's outputs, which are the same bytes in every
# build; 70-web.sh tests it against the command of scripts/test.sh's build.
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure -E '^web_page_in_chromium$'
