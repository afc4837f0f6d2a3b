#!/usr/bin/env bash
# scripts/install-deps.sh against a package database of its own: dpkg-query, dpkg, apt-get and
# id are stand-ins on PATH that answer as Debian's do (a package installed for two
# architectures is listed once for each; an Architecture: all package does not answer to
# NAME:ARCH), so that the script's idea of "installed" and what it then asks apt-get or the user
# to do are seen without touching the machine.
#   install_deps_test.sh SOURCE
set -euo pipefail
source_dir=$1
source "$(dirname "${BASH_SOURCE[0]}")/../../testkit/scratch_folder.sh"
make_scratch_folder install-deps
work=$scratch
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mkdir -p "$work/tree/scripts" "$work/bin"
cp "$source_dir/scripts/install-deps.sh" "$work/tree/scripts/"
# name architecture status, as dpkg's database holds them
cat >"$work/db" <<'EOF'
both-arches amd64 install ok installed
both-arches i386 install ok installed
native-only amd64 install ok installed
foreign-only i386 install ok installed
arch-all all install ok installed
removed amd64 deinstall ok config-files
EOF
cat >"$work/bin/dpkg-query" <<'EOF'
#!/usr/bin/env bash
# dpkg-query -W -f=FORMAT NAME[:ARCH]: one FORMAT per matching instance, or status 1.
format=${2#-f=}
name=${3%%:*} arch=
[[ $3 == *:* ]] && arch=${3##*:}
found=1
while read -r package architecture status; do
  [ "$package" = "$name" ] || continue
  [ -z "$arch" ] || [ "$arch" = "$architecture" ] || continue
  line=${format//'${Status}'/$status}
  line=${line//'${Architecture}'/$architecture}
  printf '%b' "${line//'${Package}'/$package}"
  found=0
done <"$MWP1_TEST_DB"
[ "$found" = 0 ] || echo "dpkg-query: no packages found matching $3" >&2
exit "$found"
EOF
cat >"$work/bin/dpkg" <<'EOF'
#!/usr/bin/env bash
[ "$1" = --print-architecture ] && echo amd64
EOF
cat >"$work/bin/apt-get" <<'EOF'
#!/usr/bin/env bash
echo "$*" >>"$MWP1_TEST_APT_LOG"
EOF
cat >"$work/bin/id" <<'EOF'
#!/usr/bin/env bash
echo "$MWP1_TEST_UID"
EOF
chmod +x "$work/bin"/*

# Runs install-deps.sh over a list of the packages given, as the user id given; sets `asked` to
# what it asked apt-get to install (root) or the user to install (otherwise), `status` to its
# exit status.
run() {
  local uid=$1
  shift
  printf '%s\n' "$@" >"$work/tree/scripts/packages-probe.txt"
  : >"$work/apt.log"
  MWP1_TEST_DB=$work/db MWP1_TEST_APT_LOG=$work/apt.log MWP1_TEST_UID=$uid \
    PATH="$work/bin:$PATH" bash "$work/tree/scripts/install-deps.sh" probe >"$work/out" 2>&1 &&
    status=0 || status=$?
  if [ "$uid" = 0 ]; then
    asked=$(sed -n 's/.* install .*-y //p' "$work/apt.log")
  else
    asked=$(sed -n 's/.*apt-get install -y //p' "$work/out")
  fi
}

# Installed, whichever way dpkg lists it: nothing to do, for root and for anyone else.
for uid in 0 1000; do
  run "$uid" both-arches native-only arch-all
  [ -z "$asked" ] && [ "$status" = 0 ] ||
    fail "uid $uid: installed packages taken for missing: asked for '$asked' (status $status): $(cat "$work/out")"
done
# Missing for this machine's architecture: installed only for another one, removed, unknown.
run 0 both-arches foreign-only removed unknown
[ "$asked" = "foreign-only removed unknown" ] && [ "$status" = 0 ] ||
  fail "root: asked apt-get for '$asked' (status $status)"
run 1000 native-only foreign-only
[ "$asked" = foreign-only ] && [ "$status" = 1 ] ||
  fail "user: told to install '$asked' (status $status): $(cat "$work/out")"
# A package named with its architecture is that architecture's.
run 0 foreign-only:i386 native-only:i386
[ "$asked" = native-only:i386 ] || fail "root, NAME:ARCH: asked apt-get for '$asked'"

[ "$failures" -eq 0 ] && echo "install-deps.sh: installed and missing packages told apart"
[ "$failures" -eq 0 ]
