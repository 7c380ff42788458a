#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

./scripts/install-deps.sh

BUILD_DIR=${TQX_BUILD_DIR:-"$ROOT/build"}
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR"

# GUI tests need a display: give them a virtual one when none is there.
XVFB_PID=""
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  export DISPLAY=:97
  Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  trap '[ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true' EXIT
  sleep 1
fi

ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"

# Short fuzzing runs: a crash on arbitrary input fails the run.
./scripts/fuzz.sh
