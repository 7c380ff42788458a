#!/usr/bin/env bash
# Peak memory of TQX4 on the demo network: each run starts it with a fresh
# profile, waits until its window is shown and its log says the demo's four
# loudspeakers are online, lets the main window refresh for a few seconds,
# reads the process's peak resident size (VmHWM) and ends it with SIGTERM.
# Prints the median of the runs in MB.
#
#   RUNS=5 ./scripts/measure-peak-memory.sh        (after a build with the app)
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-5}
SETTLE_S=${SETTLE_S:-3}
. scripts/measure-support.sh
require_built "$APP"

# One start: prints the peak resident size in kB, or -1 when the demo did not
# come up within a minute.
measure_once() {
  local home="$WORK/home$1"
  mkdir -p "$home"
  HOME="$home" TQX4_SCENARIO="$ROOT/sim/scenarios/demo.json" TQX4_CLOUD_BASE_URL="http://127.0.0.1:9" "$APP" >/dev/null 2>&1 &
  APP_PID=$!
  local log="$home/.config/Kestrov/tqx4.log" ready="" waited=0
  while [ -z "$ready" ]; do
    if xdotool search --all --onlyvisible --pid "$APP_PID" --name "$TITLE" >/dev/null 2>&1 \
       && grep -q "Loudspeakers online: 4" "$log" 2>/dev/null; then
      ready=yes
    elif [ $waited -gt 600 ] || ! kill -0 "$APP_PID" 2>/dev/null; then
      ready=no
    else
      sleep 0.1
      waited=$((waited + 1))
    fi
  done
  local peak=-1
  if [ "$ready" = yes ]; then
    sleep "$SETTLE_S"
    peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$APP_PID/status")
  fi
  kill -TERM "$APP_PID" 2>/dev/null || true
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=""
  echo "$peak"
}

for run in $(seq 1 "$RUNS"); do
  measure_once "$run"
done > "$WORK/peaks"
grep -q -- '^-1$' "$WORK/peaks" && echo "warning: a run did not bring the demo up within a minute" >&2
printf "%5s %20s\n" "runs" "peak resident (MB)"
printf "%5s %20s\n" "$RUNS" "$(grep -v -- '^-1$' "$WORK/peaks" | median | awk '{ if ($1 == "-") print "-"; else printf "%.1f", $1 / 1024 }')"
