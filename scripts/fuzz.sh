#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded number
# of executions. TQX_FUZZ_RUNS sets the number (default 20000) and
# TQX_FUZZ_SECONDS the most time per target (default 15).
#
# Besides its committed seeds, each target reading files or replies gets
# seeds of the sizes its reader's limit allows (tqx_fuzz_large_seeds, made
# anew for every run) and may be given inputs that long: -len_control=0
# lets the mutations reach that length at once. An input that takes longer
# than TQX_FUZZ_TIMEOUT seconds (default 60) fails the run, as a crash does:
# a reader that slows down more than linearly is a fault.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
FUZZ_DIR=${TQX_FUZZ_BUILD_DIR:-"$ROOT/build-fuzz"}
RUNS=${TQX_FUZZ_RUNS:-20000}
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTQX_BUILD_APP=OFF -DTQX_BUILD_TESTS=OFF -DTQX_BUILD_BENCHMARKS=OFF -DTQX_BUILD_FUZZERS=ON >/dev/null
cmake --build "$FUZZ_DIR"

SEEDS="$FUZZ_DIR/fuzz/tqx_fuzz_large_seeds"
START=$SECONDS
for fuzzer in "$FUZZ_DIR"/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus="$ROOT/fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  max_len=$("$SEEDS" "${name#fuzz_}" "$work")
  # Frames and messages stay short; a reader's inputs grow to its limit at once.
  len_control=()
  [ "$max_len" -gt 8192 ] && len_control=(-len_control=0)
  began=$SECONDS
  "$fuzzer" -runs="$RUNS" -max_total_time="${TQX_FUZZ_SECONDS:-15}" -max_len="$max_len" "${len_control[@]}" \
    -timeout="${TQX_FUZZ_TIMEOUT:-60}" -artifact_prefix="$work/" "$work" >"$work.log" 2>&1 \
    || { tail -40 "$work.log"; echo "the input that failed is kept in $work"; exit 1; }
  echo "== $name: inputs up to $max_len bytes, $(grep -o 'Done [0-9]* runs' "$work.log" | tail -1 || true), $((SECONDS - began)) s"
  rm -rf "$work" "$work.log"
done
echo "== fuzzing took $((SECONDS - START)) s"
