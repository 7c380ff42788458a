#!/usr/bin/env bash
# How long TQX4 takes to end on SIGTERM in the middle of a measurement
# capture: each run starts TQX4 on the simulated room (room-calibration.json)
# with a fresh profile, opens Group Preset > Calibrate, starts a Local Trimora
# measurement as a user does (the pointer, through xdotool), sends SIGTERM
# once the first loudspeaker's capture has streamed for DELAY_S seconds and
# notes when the process has ended. Prints the median of the runs in
# milliseconds, and each run's figure.
#
#   RUNS=5 ./scripts/measure-stop-during-capture.sh     (after a build with the app)
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-5}
# The capture of a loudspeaker streams for about 7 s: the stop comes in its middle.
DELAY_S=${DELAY_S:-3}
. scripts/measure-support.sh
require_built "$APP"

# Waits until the log has a line containing the text; false after 60 s.
wait_for_log() {
  local log=$1 text=$2 start
  start=$(now_ms)
  until grep -qF "$text" "$log" 2>/dev/null; do
    [ $(( $(now_ms) - start )) -lt 60000 ] || return 1
    kill -0 "$APP_PID" 2>/dev/null || return 1
    sleep 0.05
  done
}

# A click at a point of the main window.
click() {
  xdotool mousemove --sync $(( WINDOW_X + $1 )) $(( WINDOW_Y + $2 )) sleep 0.3 click 1 sleep "${3:-0.8}"
}

# One run: prints the milliseconds from SIGTERM to the end of the process,
# or -1 when the capture could not be reached.
measure_once() {
  local home="$WORK/home$1"
  local microphones="$home/Documents/Kestrov/TQX4/DSP/Microphones"
  mkdir -p "$microphones"
  printf 'correction\r\n' > "$microphones/KestrovK241A204711.txt"
  local log="$home/.config/Kestrov/tqx4.log"
  HOME="$home" TQX4_SCENARIO="$ROOT/sim/scenarios/room-calibration.json" TQX4_CLOUD_BASE_URL="http://127.0.0.1:9/" \
    TQX4_OPTIMIZER_DIR="$BUILD_DIR/optimiser" "$APP" >/dev/null 2>&1 &
  APP_PID=$!
  local window=""
  wait_for_log "$log" "Loudspeakers online: 4" || { echo -1; return; }
  until window=$(xdotool search --onlyvisible --pid "$APP_PID" --name "$TITLE" 2>/dev/null | head -n 1) && [ -n "$window" ]; do
    sleep 0.1
  done
  eval "$(xdotool getwindowgeometry --shell "$window")"
  WINDOW_X=$X
  WINDOW_Y=$Y
  sleep 3.5                      # the splash screen goes
  click 108 38                   # Group Preset
  click 100 130 1.5              # Calibrate
  click 75 253                   # the method
  click 65 300                   # Local Trimora
  click 75 377 2                 # Start Calibration
  click 399 416                  # "Start Trimora": Start
  wait_for_log "$log" "Simulated microphone moved" || { echo -1; return; }
  sleep $(( 5 + DELAY_S ))       # the countdown, then the capture
  local start
  start=$(now_ms)
  kill -TERM "$APP_PID"
  while kill -0 "$APP_PID" 2>/dev/null; do sleep 0.002; done
  local ended=$(( $(now_ms) - start ))
  APP_PID=""
  if grep -qF "Measurement capture stopped on request" "$log"; then echo "$ended"; else echo -1; fi
}

times=()
for run in $(seq 1 "$RUNS"); do
  times+=("$(measure_once "$run")")
done
printf "%-34s %5s %12s\n" "stop" "runs" "median (ms)"
printf "%-34s %5s %12s   (runs: %s)\n" "SIGTERM during a capture" "$RUNS" "$(printf '%s\n' "${times[@]}" | grep -v '^-1$' | median)" "${times[*]}"
