#!/usr/bin/env bash
# The .debs as Debian judges them: `cpack -G DEB`, then lintian on the mwp1 package and on
# python3-mwp1, which must report no error and no warning but the ones the mwp1 package's shape
# makes (below); then what lintian does not look at in the mwp1 package: the libraries in the architecture's multiarch folder, the changelog's version, the
# copyright file's licence text, and the manual pages' examples running only what the package
# installs.
# Arguments: name=value pairs (see the CMakeLists.txt beside this file).
set -euo pipefail
for argument in "$@"; do declare "$argument"; done
: "${BUILD:?}" "${SOURCE:?}" "${CPACK:?}"
if ! command -v lintian >/dev/null; then
  echo "lintian is not installed (Debian: lintian): skipped"
  exit 77
fi
if [ -n "${SANITIZE:-}" ]; then
  # Its binaries need the compiler's sanitizer runtime, through a RUNPATH into the compiler's
  # folder and with no package to depend on: no package to ship.
  echo "a sanitizer build's .deb is not one to ship: skipped"
  exit 77
fi
source "$(dirname "${BASH_SOURCE[0]}")/../../testkit/scratch_folder.sh"
make_scratch_folder lintian
work=$scratch
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

"$CPACK" -G DEB --config "$BUILD/CPackConfig.cmake" -B "$work/pack" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack" >&2; exit 1; }
deb=$(echo "$work"/pack/mwp1_*.deb)
python_deb=$(echo "$work"/pack/python3-mwp1_*.deb)
[ -f "$deb" ] && [ -f "$python_deb" ] || fail "cpack made $(ls "$work/pack")"
dpkg-deb -x "$deb" "$work/root"

# One package holds the libraries, their development files and the command, so lintian's rules
# for a library package (named after the soname, without the .so links) cannot all hold: these
# warnings are expected of it, and every other one, of either package, is a fault.
accepted="package-name-doesnt-match-sonames link-to-shared-library-in-wrong-package"
for package in "$deb" "$python_deb"; do
  # (Its status is 1 when it could not check the package; the tags are judged here.)
  status=0
  report=$(lintian --fail-on none --tag-display-limit 0 "$package" 2>"$work/lintian.err") ||
    status=$?
  echo "$report"
  [ "$status" -eq 0 ] || { cat "$work/lintian.err"; fail "lintian could not check $package"; }
  while read -r severity name tag _; do
    case $severity in
      E:) fail "lintian error: $name $tag" ;;
      W:) [[ $name == mwp1: && " $accepted " == *" $tag "* ]] ||
            fail "lintian warning: $name $tag" ;;
    esac
  done <<<"$report"
done

# The libraries where the architecture's packages have theirs (lib/x86_64-linux-gnu, ...).
architecture=$(dpkg-deb -f "$deb" Architecture)
multiarch=$(dpkg-architecture -a "$architecture" -qDEB_HOST_MULTIARCH 2>/dev/null)
for library in libmwp1filter.so.1 libmwp1hostutil.so.1; do
  [ -e "$work/root/usr/lib/$multiarch/$library" ] || fail "$library is not in usr/lib/$multiarch"
done

# The changelog's latest entry is this version.
latest=$(gzip -dc "$work/root/usr/share/doc/mwp1/changelog.gz" | head -1)
[[ $latest == "mwp1 ($(dpkg-deb -f "$deb" Version)) "* ]] ||
  fail "the changelog's latest entry is not the package's version: $latest"

# The copyright file's licence, its indentation undone, is LICENSE's text.
licence=$(sed -n '/^License: /,$p' "$work/root/usr/share/doc/mwp1/copyright" | tail -n +2 |
          sed -e 's/^ //' -e 's/^\.$//')
[ "$licence" = "$(sed -n '/^Permission is hereby granted/,$p' "$SOURCE/LICENSE")" ] ||
  fail "the copyright file's licence is not LICENSE's"

# Every command an example of a manual page runs (the first word of the line and after each
# pipe, ; or &&) is a program of the package or a standard tool, never a path into the sources.
for page in "$work/root/usr/share/man/man1"/*.1.gz; do
  commands=$(gzip -dc "$page" | sed -n '/^\.SH EXAMPLES/,/^\.SH/p' | sed -n '/^\.EX/,/^\.EE/p' |
             grep -v '^\.E[XE]' | sed 's/\\-/-/g' | tr '|;&' '\n\n\n' | awk 'NF {print $1}' |
             sort -u)
  for command in $commands; do
    case $command in
      mwp1*) [ -x "$work/root/usr/bin/$command" ] ||
               fail "$(basename "$page"): the example runs $command, which the package lacks" ;;
      cat | find | head) ;;
      *) fail "$(basename "$page"): the example runs $command" ;;
    esac
  done
done
"$work/root/usr/bin/mwp1-batch-parallel" 2>"$work/usage" && fail "mwp1-batch-parallel without arguments succeeds"
grep -q '^  mwp1-batch-parallel LIST OUT' "$work/usage" ||
  fail "mwp1-batch-parallel's usage: $(cat "$work/usage")"

[ "$failures" -eq 0 ] && echo "$(basename "$deb") and $(basename "$python_deb"): lintian finds no" \
  "fault; libraries in usr/lib/$multiarch"
[ "$failures" -eq 0 ]
