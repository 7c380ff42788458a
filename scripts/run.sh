#!/usr/bin/env bash
# Installs what is missing, builds TQX4 and starts it on the simulated demo
# network, with a cloud stand-in of its own on the loopback interface.
#
#   TQX4_SCENARIO        scenario file of the simulated network
#                        (default sim/scenarios/demo.json;
#                        sim/scenarios/demo-families.json adds a loudspeaker
#                        of every family that has a settings panel)
#   TQX4_CLOUD_BASE_URL  cloud root address; when unset a cloud stand-in is
#                        started on a free loopback port and used (without
#                        its command input: start one by hand to type
#                        commands, see README.md)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

# Before anything is installed or built: without a display there is nothing
# to show the program on.
if [ -z "${DISPLAY:-}" ]; then
  echo "TQX4 needs a display (DISPLAY is not set)." >&2
  exit 1
fi

./scripts/install-deps.sh

BUILD_DIR=${TQX_BUILD_DIR:-"$ROOT/build"}
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQX_BUILD_APP=ON
cmake --build "$BUILD_DIR" --target TQX4 tqx_cloud_standin zelbor ox_lem

APP="$BUILD_DIR/app/TQX4_artefacts/RelWithDebInfo/TQX4"
STANDIN="$BUILD_DIR/tqx_cloud_standin"

export TQX4_SCENARIO=${TQX4_SCENARIO:-"$ROOT/sim/scenarios/demo.json"}
# The stand-in optimisers the build makes (room and woofer system), unless
# another folder is given.
export TQX4_OPTIMIZER_DIR=${TQX4_OPTIMIZER_DIR:-"$BUILD_DIR/optimiser"}

STANDIN_PID=""
STANDIN_OUT=""
# The script ends with the status it was ending with (TQX4's own, once it
# ran), whatever the clean-up's own commands return.
cleanup() {
  local status=$?
  if [ -n "$STANDIN_PID" ]; then
    kill "$STANDIN_PID" 2>/dev/null || true
    wait "$STANDIN_PID" 2>/dev/null || true
  fi
  if [ -n "$STANDIN_OUT" ]; then
    rm -f "$STANDIN_OUT"
  fi
  exit "$status"
}
trap cleanup EXIT

if [ -z "${TQX4_CLOUD_BASE_URL:-}" ]; then
  STANDIN_OUT=$(mktemp)
  "$STANDIN" --port 0 < /dev/null > "$STANDIN_OUT" 2>&1 &
  STANDIN_PID=$!
  URL=""
  for _ in $(seq 1 200); do
    URL=$(head -n 1 "$STANDIN_OUT" 2>/dev/null || true)
    case "$URL" in http://127.0.0.1:*) break ;; esac
    URL=""
    kill -0 "$STANDIN_PID" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$URL" ]; then
    echo "The cloud stand-in did not start:" >&2
    cat "$STANDIN_OUT" >&2
    exit 1
  fi
  export TQX4_CLOUD_BASE_URL="$URL"
  echo "Cloud stand-in at $URL"
fi

echo "Scenario: $TQX4_SCENARIO"
if [ -t 0 ]; then
  echo "Lines typed here turn the simulated devices: potentiometer <dB>, knob <steps>, knob press, knob hold"
fi
# Not exec: the stand-in is stopped when TQX4 ends.
"$APP"
