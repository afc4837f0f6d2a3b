#!/usr/bin/env bash
# Installs the Debian 12 packages that a job needs and that are missing. Each job has a list,
# scripts/packages-NAME.txt (one package a line, # comments):
#
#   bash scripts/install-deps.sh sample          scripts/convert-sample.sh: build mwp1, convert
#   bash scripts/install-deps.sh sample test     scripts/test.sh: the whole test suite
#   bash scripts/install-deps.sh ci              every list (the CI steps: sanitizers, fuzzing,
#                                                valgrind, 32-bit x86, Windows)
#
# As root it runs apt-get without asking. Otherwise it installs nothing: it names the missing
# packages, prints the apt-get command that installs them, and fails.
#   MWP1_SKIP_DEPS=1   check nothing (the tools come from elsewhere)
#   --simulate         treat every listed package as missing: apt-get -s (nothing changes)
set -euo pipefail
cd "$(dirname "$0")/.."

simulate=false
lists=()
for arg in "$@"; do
  case "$arg" in
    --simulate) simulate=true ;;
    ci) for f in scripts/packages-*.txt; do n=${f#scripts/packages-}; lists+=("${n%.txt}"); done ;;
    *) lists+=("$arg") ;;
  esac
done
if [ "${#lists[@]}" -eq 0 ]; then
  echo "usage: install-deps.sh [--simulate] LIST... (lists: sample, test, ci or a name of" \
       "scripts/packages-NAME.txt)" >&2
  exit 2
fi
[ "${MWP1_SKIP_DEPS:-0}" = 1 ] && ! $simulate && exit 0

packages=()
for name in "${lists[@]}"; do
  list=scripts/packages-$name.txt
  if [ ! -f "$list" ]; then
    echo "install-deps.sh: no package list $list" >&2
    exit 2
  fi
  while read -r line; do
    line=${line%%#*}
    for p in $line; do
      [[ " ${packages[*]} " == *" $p "* ]] || packages+=("$p")
    done
  done <"$list"
done

# Installed in full (not merely known to dpkg: removed, config files left) for this machine's
# architecture, or for all of them; NAME:ARCH for that architecture. dpkg lists a package once per
# architecture it is installed for (the 32-bit step adds libssl-dev:i386 beside libssl-dev).
native=$(dpkg --print-architecture 2>/dev/null || true)
installed() {
  local arch=$native
  [[ $1 == *:* ]] && arch=${1##*:}
  local instances
  instances=$(dpkg-query -W -f='${Architecture} ${Status}\n' "$1" 2>/dev/null) || return 1
  grep -qx "\($arch\|all\) install ok installed" <<<"$instances"
}

missing=()
for p in "${packages[@]}"; do
  if $simulate || ! installed "$p"; then missing+=("$p"); fi
done
[ "${#missing[@]}" -eq 0 ] && exit 0

if ! command -v apt-get >/dev/null; then
  echo "install-deps.sh: this is not a Debian system; install the equivalents of:" \
       "${missing[*]} (or set MWP1_SKIP_DEPS=1)" >&2
  exit 1
fi
# The sample's list alone is installed without the packages Debian merely recommends (it needs
# none); the test suite gets Debian's default, the set it is run with.
options=(-y)
[ "${lists[*]}" = sample ] && options+=(--no-install-recommends)
if $simulate; then
  apt-get -s install "${options[@]}" "${missing[@]}"
  exit
fi
if [ "$(id -u)" -ne 0 ]; then
  {
    echo "install-deps.sh: missing Debian packages (${lists[*]}): ${missing[*]}"
    echo "Install them as root, then run this again:"
    echo "  sudo apt-get update && sudo apt-get install ${options[*]} ${missing[*]}"
    echo "(or run this script as root; MWP1_SKIP_DEPS=1 skips the check)"
  } >&2
  exit 1
fi
echo "install-deps.sh: installing ${missing[*]}" >&2
apt=(apt-get -o DPkg::Lock::Timeout=600 -qq)  # waits while another apt holds the lock
"${apt[@]}" update
DEBIAN_FRONTEND=noninteractive "${apt[@]}" install "${options[@]}" "${missing[@]}" >/dev/null
