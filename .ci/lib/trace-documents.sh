# Sourced by the CI steps that compare another target's trace with the 64-bit Linux build's.
# Expects $main, the 64-bit build of scripts/test.sh.

# Builds the 64-bit trace host and document writer, writes the documents and the samples into
# the folder $1, and sets `files` to them.
make_trace_documents() {
  local documents=$1
  cmake -S . -B "$main" -DMWP1_WERROR=ON >/dev/null
  cmake --build "$main" -j "$(nproc)" --target mwp1_trace_host mwp1_make_documents >/dev/null
  rm -rf "$documents" && mkdir -p "$documents"
  "$main/trace_host/mwp1_make_documents" "$documents"
  shopt -s nullglob
  local sample
  for sample in samples/*.wp; do cp "$sample" "$documents/sample-$(basename "$sample")"; done
  files=("$documents"/*.wp)
}

# Writes the 64-bit Linux trace of "${files[@]}" into the file $1.
linux_trace() {
  "$main/trace_host/mwp1_trace_host" --filter "$main/libmwp1filter.so" --buffer-kb 1 "${files[@]}" >"$1"
}
