#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded number
# of executions. TQX_FUZZ_RUNS sets the number (default 20000) and
# TQX_FUZZ_SECONDS the most time per target (default 15).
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

for fuzzer in "$FUZZ_DIR"/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus="$ROOT/fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  echo "== $name ($RUNS runs)"
  "$fuzzer" -runs="$RUNS" -max_total_time="${TQX_FUZZ_SECONDS:-15}" -max_len=8192 "$work" >"$work.log" 2>&1 || { tail -40 "$work.log"; exit 1; }
  rm -rf "$work" "$work.log"
done
