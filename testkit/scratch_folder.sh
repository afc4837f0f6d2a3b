# Sourced by the shell tests. `make_scratch_folder LABEL` makes a fresh folder
# "mwp1-LABEL-XXXXXX" under TMPDIR (else /tmp) with mktemp, sets `scratch` to its path and
# removes it, with what it holds, when the shell exits (it takes the EXIT trap). A test that cannot
# have its folder fails at once (status 1), saying why, and then removes nothing.
make_scratch_folder() {
  local root=${TMPDIR:-/tmp}
  scratch=$(mktemp -d "$root/mwp1-$1-XXXXXX") || {
    echo "cannot make a scratch folder in $root" >&2
    exit 1
  }
  scratch=$(cd "$scratch" && pwd -P)  # absolute, whatever folder the test moves to
  trap remove_scratch_folder EXIT
}

remove_scratch_folder() {
  if [ -n "${scratch:-}" ] && [ -d "$scratch" ]; then rm -rf --one-file-system -- "$scratch"; fi
}
