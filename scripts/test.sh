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

# GUI tests need a display: give them a virtual one of their own when none
# is there, on a free display number.
. "$ROOT/scripts/virtual-display.sh"
if [ -z "${DISPLAY:-}" ]; then
  trap stop_virtual_display EXIT
  start_virtual_display
  echo "GUI tests on the virtual display $DISPLAY"
fi

ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"

# Short fuzzing runs: a crash on arbitrary input fails the run.
./scripts/fuzz.sh
