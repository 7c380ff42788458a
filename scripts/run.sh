#!/usr/bin/env bash
# Installs what is missing, builds TQX4 and starts it on the simulated demo
# network. TQX4_SCENARIO chooses another scenario file.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

./scripts/install-deps.sh

BUILD_DIR=${TQX_BUILD_DIR:-"$ROOT/build"}
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR"

export TQX4_SCENARIO=${TQX4_SCENARIO:-"$ROOT/sim/scenarios/demo.json"}

APP="$BUILD_DIR/app/TQX4_artefacts/RelWithDebInfo/TQX4"
if [ -x "$APP" ]; then
  exec "$APP"
fi

echo "The TQX4 application is not built yet; running the network benchmarks instead."
exec "$BUILD_DIR/bench/tqx_benchmarks"
