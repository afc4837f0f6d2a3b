#!/usr/bin/env bash
# Builds zlib and libzip for WebAssembly, for the page's OpenDocument packages, from Debian's
# source packages of the versions the native build links (bookworm's), so that the page deflates
# to the same bytes as the command. Called by scripts/build-web.sh; the result is cached in
# OUT/zip (lib/libz.a, lib/libzip.a, include/) and made again only when the versions change.
#
#   scripts/build-web-zip.sh OUT
#
# The sources come through apt-get with a private list of deb-src entries and a private state
# under OUT/zip/apt: the machine's apt configuration is neither read for sources nor changed.
set -euo pipefail
out=${1:?usage: build-web-zip.sh OUT}
zip=$out/zip
zlib_version=1:1.2.13.dfsg-1
libzip_version=1.7.3-1
stamp="zlib=$zlib_version libzip=$libzip_version"
[ "$(cat "$zip/stamp" 2>/dev/null)" = "$stamp" ] && exit 0
rm -rf "$zip"
mkdir -p "$zip/apt/lists/partial" "$zip/apt/cache/archives/partial" "$zip/src" "$zip/lib" \
  "$zip/include" "$zip/obj"

# The sources.
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
  "http://deb.debian.org/debian bookworm main" >"$zip/apt/sources.list"
apt=(-q -o "Dir::Etc::SourceList=$zip/apt/sources.list" -o "Dir::Etc::SourceParts=$zip/apt/none"
  -o "Dir::State::Lists=$zip/apt/lists" -o "Dir::Cache=$zip/apt/cache"
  -o "APT::Sandbox::User=$(id -un)")
apt-get "${apt[@]}" update >"$zip/apt/update.log" 2>&1 ||
  { cat "$zip/apt/update.log" >&2; echo "build-web-zip: apt-get update failed" >&2; exit 1; }
(cd "$zip/src" && apt-get "${apt[@]}" source --download-only "zlib=$zlib_version" \
  "libzip=$libzip_version" >"$zip/apt/source.log" 2>&1) ||
  { cat "$zip/apt/source.log" >&2; echo "build-web-zip: apt-get source failed" >&2; exit 1; }
# apt-get checked the files against the archive's signed index; dpkg-source, without the
# uploaders' keys, can only warn that it cannot check the .dsc's own signature.
(cd "$zip/src" && dpkg-source -x zlib_*.dsc zlib && dpkg-source -x libzip_*.dsc libzip) \
  >"$zip/apt/unpack.log" 2>&1 || { cat "$zip/apt/unpack.log" >&2; exit 1; }
rm -rf "$zip/apt/lists" "$zip/apt/cache"

cflags=(-O3 -w)
build_archive() {  # build_archive NAME SRC_DIR FLAGS... -- SOURCES...: lib/libNAME.a
  local name=$1 dir=$2 flags=() src
  shift 2
  while [ "$1" != -- ]; do flags+=("$1"); shift; done
  shift
  mkdir -p "$zip/obj/$name"
  # Six compilers at a time, each given a sixth of the files (emcc's start costs more than a
  # file of these libraries).
  printf "$dir/%s\n" "$@" | (cd "$zip/obj/$name" &&
    xargs -P 6 -n $(($# / 6 + 1)) emcc "${cflags[@]}" "${flags[@]}" -c)
  emar rcs "$zip/lib/lib$name.a" "$zip/obj/$name"/*.o
}

# zlib: its library without the gz* file calls (nothing here reads or writes .gz files).
build_archive z "$zip/src/zlib" -- adler32.c compress.c crc32.c deflate.c infback.c inffast.c \
  inflate.c inftrees.c trees.c uncompr.c zutil.c
cp "$zip/src/zlib/zlib.h" "$zip/src/zlib/zconf.h" "$zip/include/"

# libzip: its configuration for WebAssembly (what its CMake probes would find there: a 64-bit
# off_t, a 32-bit size_t, POSIX files), no encryption and no other compression than deflate.
lz=$zip/src/libzip/lib
cat >"$zip/include/zipconf.h" <<'EOF'
#ifndef _HAD_ZIPCONF_H
#define _HAD_ZIPCONF_H
#define LIBZIP_VERSION "1.7.3"
#define LIBZIP_VERSION_MAJOR 1
#define LIBZIP_VERSION_MINOR 7
#define LIBZIP_VERSION_MICRO 3
#define ZIP_STATIC
#if !defined(__STDC_FORMAT_MACROS)
#define __STDC_FORMAT_MACROS 1
#endif
#include <inttypes.h>
typedef int8_t zip_int8_t;
typedef uint8_t zip_uint8_t;
typedef int16_t zip_int16_t;
typedef uint16_t zip_uint16_t;
typedef int32_t zip_int32_t;
typedef uint32_t zip_uint32_t;
typedef int64_t zip_int64_t;
typedef uint64_t zip_uint64_t;
#define ZIP_INT8_MIN (-ZIP_INT8_MAX - 1)
#define ZIP_INT8_MAX 0x7f
#define ZIP_UINT8_MAX 0xff
#define ZIP_INT16_MIN (-ZIP_INT16_MAX - 1)
#define ZIP_INT16_MAX 0x7fff
#define ZIP_UINT16_MAX 0xffff
#define ZIP_INT32_MIN (-ZIP_INT32_MAX - 1L)
#define ZIP_INT32_MAX 0x7fffffffL
#define ZIP_UINT32_MAX 0xffffffffLU
#define ZIP_INT64_MIN (-ZIP_INT64_MAX - 1LL)
#define ZIP_INT64_MAX 0x7fffffffffffffffLL
#define ZIP_UINT64_MAX 0xffffffffffffffffULL
#endif
EOF
cat >"$zip/obj/config.h" <<'EOF'
#ifndef HAD_CONFIG_H
#define HAD_CONFIG_H
#ifndef _HAD_ZIPCONF_H
#include "zipconf.h"
#endif
#define HAVE_FILENO
#define HAVE_FSEEKO
#define HAVE_FTELLO
#define HAVE_LOCALTIME_R
#define HAVE_NULLABLE
#define HAVE_SNPRINTF
#define HAVE_STRCASECMP
#define HAVE_STRDUP
#define HAVE_STRTOLL
#define HAVE_STRTOULL
#define HAVE_STDBOOL_H
#define HAVE_STRINGS_H
#define HAVE_UNISTD_H
#define SIZEOF_OFF_T 8
#define SIZEOF_SIZE_T 4
#define PACKAGE "libzip"
#define VERSION "1.7.3"
#endif
EOF
# The error strings and their kinds, made from zip.h's ZIP_ER_ lines as libzip's build makes
# them ("#define ZIP_ER_X n /* K text */").
{
  printf '#include "zipint.h"\n\nconst char * const _zip_err_str[] = {\n'
  sed -n 's|^#define ZIP_ER_[A-Z_]* *[0-9]* */\* [NSZ]* \(.*[^ ]\) *\*/.*|    "\1",|p' "$lz/zip.h"
  printf '};\n\nconst int _zip_nerr_str = sizeof(_zip_err_str)/sizeof(_zip_err_str[0]);\n\n'
  printf '#define N ZIP_ET_NONE\n#define S ZIP_ET_SYS\n#define Z ZIP_ET_ZLIB\n\n'
  printf 'const int _zip_err_type[] = {\n'
  sed -n 's|^#define ZIP_ER_[A-Z_]* *[0-9]* */\* \([NSZ]*\) .*|    \1,|p' "$lz/zip.h"
  printf '};\n'
} >"$lz/zip_err_str.c"
mapfile -t libzip_sources < <(
  sed -n '/^add_library(zip$/,/^  )$/s/^  \(zip_[a-z0-9_-]*\.c\)$/\1/p' "$lz/CMakeLists.txt"
  printf '%s\n' zip_err_str.c zip_mkstempm.c zip_source_file_stdio_named.c zip_random_unix.c)
[ "${#libzip_sources[@]}" -gt 100 ] ||
  { echo "build-web-zip: libzip's list of sources not found" >&2; exit 1; }
build_archive zip "$lz" -I"$zip/obj" -I"$zip/include" -I"$lz" -- "${libzip_sources[@]}"
cp "$lz/zip.h" "$zip/include/"
rm -rf "$zip/obj"
echo "$stamp" >"$zip/stamp"
