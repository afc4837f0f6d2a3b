#!/usr/bin/env bash
# Builds the page that converts in the browser: the filter and the host compiled to WebAssembly
# with Debian's emscripten, into one file, build-web/dist/index.html, that works from a file://
# URL and from any static server (the module is embedded in it; the conversions run in a worker
# made from the page's own text). Also build-web/mwp1.js, the same module alone, for node.
#
#   scripts/build-web.sh            (OUT=DIR to build elsewhere than build-web)
#
# OpenDocument's zip packages need zlib and libzip, which Debian's emscripten does not ship (its
# ports are downloaded at build time): scripts/build-web-zip.sh builds them from Debian's source
# packages into build-web/zip, once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${OUT:-$root/build-web}
bash "$root/scripts/install-deps.sh" web >/dev/null
# Debian's emscripten runs its JavaScript optimizer with node, which finds acorn only here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Its cache is Debian's, under /usr/share: a build as another user works on a copy of its own.
if [ ! -w /usr/share/emscripten/cache ] && [ -z "${EM_CACHE:-}" ]; then
  export EM_CACHE=$out/em-cache
  [ -d "$EM_CACHE" ] || cp -r /usr/share/emscripten/cache "$EM_CACHE"
fi

mkdir -p "$out/obj" "$out/dist"
bash "$root/scripts/build-web-zip.sh" "$out"
warnings=(-Wall -Wextra -Wpedantic -Wshadow -Werror)
# libc++ declares its string and stream templates extern, instantiated in its own library
# where nothing inlines them: instantiating them here lets the renderers' appends inline.
# -mbulk-memory: memcpy and memset as WebAssembly's own memory.copy and memory.fill instead of
# a loop in the module or a call out to JavaScript for large blocks (every browser of the last
# years runs them; the renderers copy much).
common=(-O3 -mbulk-memory -D_LIBCPP_DISABLE_EXTERN_TEMPLATE -I"$root" -I"$root/include"
  "${warnings[@]}")
cd "$root"

# The filter as its own build makes it (no exceptions, no RTTI), the host utility stand-in, the
# host without what the page has no use for (SHA-256 for the batch report, from libcrypto), and
# the entry the page calls.
filter_sources=(filter/*.cpp filter/*.c instance/*.cpp input/*.cpp reader/*.cpp platform/heap.cpp)
host_sources=()
while IFS= read -r f; do
  case $f in host/source/sha256.cpp) ;; *) host_sources+=("$f") ;; esac
done < <(find host -name '*.cpp' | LC_ALL=C sort)

compile() {  # compile SOURCE FLAGS...: one object in $out/obj, rebuilt when older than SOURCE
  local src=$1 obj
  shift
  obj=$out/obj/$(tr / _ <<<"$src").o
  if [ ! -e "$obj" ] || [ "$src" -nt "$obj" ] || [ -n "${WEB_REBUILD:-}" ]; then
    case $src in *.c) em_cc=emcc std=-std=c11 ;; *) em_cc=em++ std=-std=c++17 ;; esac
    "$em_cc" "$std" "${common[@]}" "$@" -c "$src" -o "$obj"
  fi
  echo "$obj"
}
export -f compile
export out
objects=()
# Headers change too: a header newer than the module rebuilds every object.
if [ -e "$out/mwp1.js" ] && [ -n "$(find include host instance input reader platform filter web \
    library -name '*.h' -newer "$out/mwp1.js" | head -1)" ]; then
  export WEB_REBUILD=1
fi
common_flags=$(printf '%q ' "${common[@]}")
# One line a source: the source, then its own flags.
jobs=$(
  for f in "${filter_sources[@]}"; do
    echo "$f -DMWP1_BUILDING_FILTER -fno-exceptions -fno-rtti"
  done
  echo "platform/hostutil.cpp -DMWP1_BUILDING_HOSTUTIL"
  for f in "${host_sources[@]}" web/mwp1_web.cpp; do
    echo "$f -DMWP1_HAVE_ODT=1 -DMWP1_HAVE_ZLIB=1 -DMWP1_HAVE_SHA256=0 -isystem $out/zip/include"
  done
)
# Flags changed since the objects were made: every object is made again.
if [ "$(cat "$out/obj/flags" 2>/dev/null)" != "$common_flags$jobs" ]; then
  export WEB_REBUILD=1
  echo "$common_flags$jobs" >"$out/obj/flags"
fi
export common_flags
mapfile -t objects < <(xargs -P 8 -L 1 bash -c 'eval "common=($common_flags)"; compile "$@"' _ \
  <<<"$jobs")
[ "${#objects[@]}" -gt 0 ] || { echo "build-web: nothing compiled" >&2; exit 1; }

exports=_malloc,_free,_mwp1_web_identify,_mwp1_web_convert,_mwp1_web_output
exports+=,_mwp1_web_output_size,_mwp1_web_message,_mwp1_web_damage_offset,_mwp1_web_recover
em++ -O3 -mbulk-memory "${objects[@]}" "$out/zip/lib/libzip.a" "$out/zip/lib/libz.a" -o "$out/mwp1.js" \
  -sMODULARIZE=1 -sEXPORT_NAME=createMwp1 -sSINGLE_FILE=1 -sENVIRONMENT=web,worker,node \
  -sALLOW_MEMORY_GROWTH=1 -sDYNAMIC_EXECUTION=0 \
  -sEXPORTED_FUNCTIONS="$exports" \
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8,lengthBytesUTF8

node "$root/web/assemble.js" "$root/web" "$out/mwp1.js" "$out/dist/index.html"
echo "build-web: $out/dist/index.html ($(stat -c %s "$out/dist/index.html") bytes)"
