# What the measuring scripts share, sourced after they set their own options:
# the program built with the app, a work folder and a display of its own
# (when none is given) that go with the script, and the figures' median.
# A script that starts the cloud stand-in sets STANDIN_PID; cleanup ends it.
ROOT=$(pwd)
BUILD_DIR=${TQX_BUILD_DIR:-"$ROOT/build"}
APP="$BUILD_DIR/app/TQX4_artefacts/RelWithDebInfo/TQX4"
STANDIN="$BUILD_DIR/tqx_cloud_standin"
TITLE='^TQX4  4\.1\.0$'

# Every tool named must be built.
require_built() {
  local tool
  for tool in "$@"; do
    [ -x "$tool" ] || { echo "missing $tool: build with -DTQX_BUILD_APP=ON first" >&2; exit 1; }
  done
}

WORK=$(mktemp -d)
XVFB_PID=""
STANDIN_PID=""
APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill -9 "$APP_PID" 2>/dev/null || true
  [ -n "$STANDIN_PID" ] && kill "$STANDIN_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  . "$ROOT/scripts/virtual-display.sh"
  start_virtual_display
  XVFB_PID=$VIRTUAL_DISPLAY_PID
fi

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
