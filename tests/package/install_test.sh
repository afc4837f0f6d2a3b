#!/usr/bin/env bash
# The installed package, used as its users use it:
#  1. `cmake --install` into a temporary prefix, and the tree moved elsewhere;
#  2. the moved mwp1 converts a sample in a cleared environment, loading every library of the
#     project from the moved tree (the dynamic loader's own report, LD_DEBUG=libs, says from
#     where) and none from the build tree;
#  3. a small C host compiled with `pkg-config --cflags --libs mwp1filter` against the installed
#     header and library only;
#  4. a CMake project that finds the package with find_package(mwp1 CONFIG);
#  5. a C program built with `pkg-config --cflags --libs mwp1` against the conversion library
#     alone, whose outputs equal the build's mwp1's byte for byte;
#  6. `cpack -G DEB`: the mwp1 .deb's file list is the expected one, and its contents, unpacked
#     anywhere, run; python3-mwp1's .deb holds the Python module, which, unpacked beside the
#     mwp1 package's, imports and converts with that package's library.
# Arguments: name=value pairs (see the CMakeLists.txt beside this file).
set -euo pipefail
for argument in "$@"; do declare "$argument"; done
: "${BUILD:?}" "${SOURCE:?}" "${CMAKE:?}" "${CPACK:?}" "${CC:?}" "${LIBDIR:?}" "${VERSION:?}"
sample=$SOURCE/samples/letter.wp
source "$(dirname "${BASH_SOURCE[0]}")/../../testkit/scratch_folder.sh"
make_scratch_folder package
work=$scratch
step() { echo "-- $*"; }
fail() { echo "FAIL: $*" >&2; exit 1; }
# Whether the words name the source or build tree, outside the moved tree $prefix (which lies
# below the build when TMPDIR does).
names_build() {
  local rest=${1//$prefix/}
  [[ $rest == *"$SOURCE"* || $rest == *"$BUILD"* ]]
}
clean_env=(env -i PATH=/usr/bin:/bin LANG=C.UTF-8)

expected_text=$("$BUILD/cli/mwp1" text "$sample")
[ -n "$expected_text" ] || fail "the build's mwp1 converts nothing"

# Runs an installed mwp1 in a cleared environment; fails when the loader takes a library of the
# project from anywhere but the tree under $1.
run_installed() {
  local tree=$1 mwp1=$2 log=$work/loader.log
  shift 2
  "${clean_env[@]}" LD_DEBUG=libs LD_DEBUG_OUTPUT="$log" "$mwp1" "$@"
  local loaded
  loaded=$(cat "$log".* | sed -n 's/.*calling init: //p' | grep mwp1 | sort -u)
  rm -f "$log".*
  grep -q "libmwp1hostutil.so.1$" <<<"$loaded" || fail "libmwp1hostutil not loaded: $loaded"
  grep -q "libmwp1filter.so.1$" <<<"$loaded" || fail "the filter not loaded: $loaded"
  while read -r path; do
    [[ $(realpath "$path") == "$(realpath "$tree")"/* ]] || fail "$path loaded from outside $tree"
  done <<<"$loaded"
}

step "install, then move the tree"
"$CMAKE" --install "$BUILD" --prefix "$work/staged" >/dev/null
mv "$work/staged" "$work/moved"
prefix=$work/moved
for file in bin/mwp1 "$LIBDIR/libmwp1filter.so.1" "$LIBDIR/libmwp1hostutil.so.1" \
            include/mwp1/filter_abi.h include/mwp1/hostutil.h "$LIBDIR/pkgconfig/mwp1filter.pc" \
            "$LIBDIR/libmwp1.so.1" include/mwp1/mwp1.h "$LIBDIR/pkgconfig/mwp1.pc" \
            "$LIBDIR/cmake/mwp1/mwp1Config.cmake" share/man/man1/mwp1.1.gz \
            share/bash-completion/completions/mwp1 share/doc/mwp1/README.md \
            share/doc/mwp1/copyright; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done
# The browser page, where scripts/build-web.sh has built it for this build to install.
web_page=$(sed -n 's/^MWP1_WEB_PAGE:FILEPATH=//p' "$BUILD/CMakeCache.txt")
if [ -n "$web_page" ] && [ -f "$web_page" ]; then
  cmp "$web_page" "$prefix/share/mwp1/web/index.html" || fail "the installed page is not $web_page"
else
  web_page=
fi
[ "$(readlink "$prefix/$LIBDIR/libmwp1filter.so")" = libmwp1filter.so.1 ] ||
  fail "the development link does not name the soname"
soname=$(readelf -d "$prefix/$LIBDIR/libmwp1filter.so.1" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libmwp1filter.so.1 ] || fail "soname: $soname"
for binary in bin/mwp1 "$LIBDIR/libmwp1filter.so.1"; do
  runpath=$(readelf -d "$prefix/$binary" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  # $ORIGIN-relative; other entries only from the build's own link flags (a sanitizer runtime).
  [[ ":$runpath:" == *':$ORIGIN'* && $runpath != *"$BUILD"* ]] || fail "$binary: RUNPATH $runpath"
done

step "the moved mwp1 converts a sample with its own libraries"
[ "$(run_installed "$prefix" "$prefix/bin/mwp1" text "$sample")" = "$expected_text" ] ||
  fail "the installed mwp1's text differs from the build's"
run_installed "$prefix" "$prefix/bin/mwp1" html "$sample" -o "$work/letter.html"
grep -q "<html" "$work/letter.html" || fail "no HTML page"

step "a C host built with pkg-config against the installed header and library"
export PKG_CONFIG_PATH=$prefix/$LIBDIR/pkgconfig
[ "$(pkg-config --modversion mwp1filter)" = "$VERSION" ] || fail "pkg-config version"
flags=$(pkg-config --cflags --libs mwp1filter)
! names_build "$flags" || fail "pkg-config names the build: $flags"
libdir=$(pkg-config --variable=libdir mwp1filter)
# shellcheck disable=SC2086 # the flags are words
"$CC" ${CFLAGS:-} -std=c11 -Wall -Wextra -Werror -o "$work/minimal_host" \
  "$SOURCE/tests/package/minimal_host.c" $flags ${LDFLAGS:-}
out=$("${clean_env[@]}" LD_LIBRARY_PATH="$libdir" "$work/minimal_host" "$sample")
[ "$(head -1 <<<"$out")" = "Mac WordPerfect 1.0" ] || fail "C host: $(head -1 <<<"$out")"
grep -q "Thank you for your letter" <<<"$out" || fail "C host read no text: $out"

step "a CMake project with find_package(mwp1 CONFIG)"
"$CMAKE" -S "$SOURCE/tests/package/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$CC" "-DCMAKE_C_FLAGS=${CFLAGS:-}" "-DCMAKE_EXE_LINKER_FLAGS=${LDFLAGS:-}" \
  >"$work/consumer.log" 2>&1 ||
  { cat "$work/consumer.log"; fail "configure"; }
found=$(sed -n 's/^mwp1_DIR:PATH=//p' "$work/consumer/CMakeCache.txt")
[ "$found" = "$prefix/$LIBDIR/cmake/mwp1" ] || fail "found the package at $found"
"$CMAKE" --build "$work/consumer" >"$work/consumer.log" 2>&1 ||
  { cat "$work/consumer.log"; fail "build"; }
[ "$("${clean_env[@]}" "$work/consumer/minimal_host" "$sample")" = "$out" ] ||
  fail "the CMake-built host reads otherwise"
mkdir "$work/consumer_out"
"${clean_env[@]}" "$work/consumer/library_host" "$sample" "$work/consumer_out" >/dev/null ||
  fail "the CMake-built program over mwp1::mwp1 fails"
cmp "$work/consumer_out/out.txt" <("$BUILD/cli/mwp1" text "$sample") ||
  fail "the CMake-built program over mwp1::mwp1 converts otherwise"

step "a C program built with pkg-config mwp1 against the installed conversion library"
[ "$(pkg-config --modversion mwp1)" = "$VERSION" ] || fail "pkg-config mwp1 version"
flags=$(pkg-config --cflags --libs mwp1)
! names_build "$flags" || fail "pkg-config mwp1 names the build: $flags"
# shellcheck disable=SC2086 # the flags are words
"$CC" ${CFLAGS:-} -std=c11 -Wall -Wextra -Werror -o "$work/library_host" \
  "$SOURCE/tests/package/library_host.c" $flags ${LDFLAGS:-}
# Each sample through the library (which finds the filter beside itself) and through the
# build's command: the same bytes, for every output kind.
for input in "$SOURCE/samples/letter.wp" "$SOURCE/samples/macbinary.wp"; do
  rm -rf "$work/library_out" "$work/command_out" && mkdir "$work/library_out" "$work/command_out"
  "${clean_env[@]}" LD_LIBRARY_PATH="$libdir" "$work/library_host" "$input" "$work/library_out" \
    >"$work/library.log" || { cat "$work/library.log"; fail "the library host on $input"; }
  grep -q "^Mac WordPerfect 1.0 document" "$work/library.log" ||
    fail "the library's verdict: $(cat "$work/library.log")"
  for kind in text:txt html:html rtf:rtf odt:odt trace:trace; do
    [ -e "$work/library_out/out.${kind#*:}" ] || continue  # a build without OpenDocument
    "$BUILD/cli/mwp1" "${kind%%:*}" "$input" -o "$work/command_out/out.${kind#*:}"
    cmp "$work/command_out/out.${kind#*:}" "$work/library_out/out.${kind#*:}" ||
      fail "${kind%%:*} of $input: the library's output differs from the command's"
  done
done

step "cpack -G DEB"
"$CPACK" -G DEB --config "$BUILD/CPackConfig.cmake" -B "$work/pack" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(echo "$work"/pack/mwp1_*.deb)
[ -f "$deb" ] || fail "no mwp1 .deb in $work/pack: $(ls "$work/pack")"
[ "$(dpkg-deb -f "$deb" Package)" = mwp1 ] && [ "$(dpkg-deb -f "$deb" Version)" = "$VERSION" ] ||
  fail "control: $(dpkg-deb -f "$deb")"
# Every file in the package is expected, and every expected file is there.
expected=(usr/bin/mwp1 usr/bin/mwp1-batch-parallel
  "usr/$LIBDIR/libmwp1filter.so" "usr/$LIBDIR/libmwp1filter.so.1" "usr/$LIBDIR/libmwp1filter.so.$VERSION"
  "usr/$LIBDIR/libmwp1hostutil.so" "usr/$LIBDIR/libmwp1hostutil.so.1"
  "usr/$LIBDIR/libmwp1hostutil.so.$VERSION"
  "usr/$LIBDIR/libmwp1.so" "usr/$LIBDIR/libmwp1.so.1" "usr/$LIBDIR/libmwp1.so.$VERSION"
  usr/include/mwp1/filter_abi.h usr/include/mwp1/hostutil.h usr/include/mwp1/mwp1.h
  "usr/$LIBDIR/pkgconfig/mwp1filter.pc" "usr/$LIBDIR/pkgconfig/mwp1.pc"
  "usr/$LIBDIR/cmake/mwp1/mwp1Config.cmake" "usr/$LIBDIR/cmake/mwp1/mwp1ConfigVersion.cmake"
  "usr/$LIBDIR/cmake/mwp1/mwp1Targets.cmake" "usr/$LIBDIR/cmake/mwp1/mwp1Targets-*.cmake"
  usr/share/man/man1/mwp1.1.gz usr/share/man/man1/mwp1-batch-parallel.1.gz
  usr/share/bash-completion/completions/mwp1
  usr/share/doc/mwp1/README.md usr/share/doc/mwp1/copyright usr/share/doc/mwp1/changelog.gz)
[ -n "$web_page" ] && expected+=(usr/share/mwp1/web/index.html)
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||')
while read -r path; do
  match=false
  for pattern in "${expected[@]}"; do
    # shellcheck disable=SC2053 # the pattern is a glob
    [[ $path == $pattern ]] && match=true
  done
  $match || fail "unexpected in the .deb: $path"
done <<<"$listed"
for pattern in "${expected[@]}"; do
  grep -qx -- "${pattern//\*/.*}" <<<"$listed" || fail "missing from the .deb: $pattern"
done
dpkg-deb -x "$deb" "$work/unpacked"
# Depends names the package of every library outside the package that its binaries need
# themselves (their NEEDED entries; what those libraries need in turn is their packages' own
# Depends, as Debian's policy has it). A sanitizer build's .deb, which needs the compiler's
# runtime, is not checked.
if [ -z "${SANITIZE:-}" ]; then
  depends=$(dpkg-deb -f "$deb" Depends)
  needed=$(for binary in "$work/unpacked/usr/bin/mwp1" "$work/unpacked/usr/$LIBDIR"/lib*.so.1; do
             direct=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
             ldd "$binary" | awk -v direct="$direct" '
               BEGIN { n = split(direct, names, "\n"); for (i = 1; i <= n; i++) want[names[i]] = 1 }
               $2 == "=>" && $3 ~ /^\// && ($1 in want) {print $3}'
           done | sort -u)
  while read -r library; do
    [[ $library == "$work/unpacked"/* ]] && continue  # the package's own
    owner=$(dpkg -S "$library" 2>/dev/null || dpkg -S "/usr$library" 2>/dev/null ||
            dpkg -S "$(realpath "$library")" 2>/dev/null) || fail "no package has $library"
    owner=${owner%%:*}
    [[ ", $depends," == *", $owner "* || ", $depends," == *", $owner,"* ]] ||
      fail "Depends ($depends) lacks $owner, which has $library"
  done <<<"$needed"
fi
[ "$(run_installed "$work/unpacked" "$work/unpacked/usr/bin/mwp1" text "$sample")" = "$expected_text" ] ||
  fail "the unpacked .deb's mwp1 converts otherwise"

# python3-mwp1: the module alone, depending on python3 and on this very mwp1.
python_deb=$(echo "$work"/pack/python3-mwp1_*.deb)
[ -f "$python_deb" ] || fail "no python3-mwp1 .deb in $work/pack: $(ls "$work/pack")"
[ "$(dpkg-deb -f "$python_deb" Architecture)" = all ] || fail "python3-mwp1 is not Architecture: all"
[ "$(dpkg-deb -f "$python_deb" Depends)" = "python3:any, mwp1 (= $VERSION)" ] ||
  fail "python3-mwp1's Depends: $(dpkg-deb -f "$python_deb" Depends)"
python_listed=$(dpkg-deb -c "$python_deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort)
[ "$python_listed" = "$(printf '%s\n' usr/lib/python3/dist-packages/mwp1/__init__.py \
    usr/share/doc/python3-mwp1/README.md usr/share/doc/python3-mwp1/changelog.gz \
    usr/share/doc/python3-mwp1/copyright)" ] || fail "python3-mwp1 holds: $python_listed"
# Unpacked over the mwp1 package's tree, the module imports from it and converts with its
# library (the loader's path stands for ldconfig's cache there), as the command does. The
# interpreter is the machine's: only for a build of its kind (64-bit, no sanitizer runtime).
if [ "${BITS:-8}" = 8 ] && [ -z "${SANITIZE:-}" ] && command -v python3 >/dev/null; then
  dpkg-deb -x "$python_deb" "$work/unpacked"
  converted=$("${clean_env[@]}" PYTHONPATH="$work/unpacked/usr/lib/python3/dist-packages" \
    LD_LIBRARY_PATH="$work/unpacked/usr/$LIBDIR" python3 -s -c '
import sys, mwp1
text = mwp1.convert(sys.argv[1], "text")
print(mwp1.__file__)
with open("/proc/self/maps") as maps:
    loaded = {line.split()[-1] for line in maps if "libmwp1" in line}
print(len(loaded), sorted(p for p in loaded if not p.startswith(sys.argv[2] + "/")))
sys.stdout.flush()
sys.stdout.buffer.write(text)' "$sample" "$work/unpacked/usr/$LIBDIR") ||
    fail "python3-mwp1's module does not convert: $converted"
  [ "$(head -1 <<<"$converted")" = "$work/unpacked/usr/lib/python3/dist-packages/mwp1/__init__.py" ] ||
    fail "the module imported is $(head -1 <<<"$converted")"
  # The library, the filter it loads and the host utility library, all from the tree.
  [ "$(sed -n 2p <<<"$converted")" = "3 []" ] ||
    fail "the module's libraries (how many, those from outside the tree): $(sed -n 2p <<<"$converted")"
  [ "$(tail -n +3 <<<"$converted")" = "$expected_text" ] ||
    fail "python3-mwp1's module converts otherwise than the command"
fi
echo "installed tree, pkg-config host, CMake package, $(basename "$deb") ($(wc -l <<<"$listed") files) and $(basename "$python_deb"): all work"
