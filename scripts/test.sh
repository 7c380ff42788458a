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

# GUI tests need a display: each GUI test that runs gets a virtual one of
# its own, so that tests running side by side never share focus or pointer.
# Without Xvfb they share the display that is set.
. "$ROOT/scripts/virtual-display.sh"
JOBS=$(nproc)
RESOURCES=()
if command -v Xvfb >/dev/null 2>&1; then
  SPEC=$(mktemp)
  trap 'stop_test_displays; rm -f "$SPEC"' EXIT
  start_test_displays "$JOBS" "$SPEC"
  RESOURCES=(--resource-spec-file "$SPEC")
  echo "GUI tests on $JOBS virtual displays of their own"
elif [ -z "${DISPLAY:-}" ]; then
  start_virtual_display   # says that Xvfb is missing
fi

ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" "${RESOURCES[@]}"

# Short fuzzing runs: a crash on arbitrary input fails the run.
./scripts/fuzz.sh
