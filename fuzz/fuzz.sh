#!/usr/bin/env bash
# Builds the fuzz targets with clang, or runs one target deterministically over its seed
# corpus: "fuzz.sh build <fuzz source dir> <build dir>", "fuzz.sh run <target> <corpus> <runs>".
set -euo pipefail

build() {
  local source=$1 binary=$2
  CC=clang-14 CXX=clang++-14 cmake -S "$source" -B "$binary" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$binary" -j "$(nproc)"
}

# New inputs go to a fresh folder beside the target, never into the seed corpus, so that
# every run starts from the same inputs and the fixed seed gives the same sequence. For
# that sequence to repeat, the run leaves out what depends on the process: comparison
# operands and hit counts (addresses and the process id reach both), and, where the
# machine allows, address randomisation.
run() {
  local target=$1 corpus=$2 runs=$3
  local work
  work="$(dirname "$target")/$(basename "$target").work"
  rm -rf "$work"
  mkdir -p "$work/found" "$work/artifacts"
  local fixed=()
  if setarch -R true 2>/dev/null; then fixed=(setarch -R); fi
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16"
  "${fixed[@]}" "$target" -seed=1 -runs="$runs" -use_cmp=0 -use_counters=0 -max_len=4096 \
    -timeout=10 -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/found" "$corpus"
}

case "${1:-}" in
  build) build "$2" "$3" ;;
  run) run "$2" "$3" "$4" ;;
  *) echo "usage: $0 build <source> <binary> | run <target> <corpus> <runs>" >&2; exit 2 ;;
esac
