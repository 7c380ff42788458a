#!/usr/bin/env bash
# Start-up time of TQX4 until its windows are on the screen, with the cloud
# stand-in answering, refusing connections and silent (accepting them and
# never answering). Each run starts TQX4 on the demo network with a fresh
# profile, notes when the splash and when the main window are shown, and ends
# it with SIGTERM. Prints the median of the runs in milliseconds.
#
#   RUNS=5 ./scripts/measure-startup.sh        (after a build with the app)
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-5}
SPLASH='^Welcome to my app!$'
. scripts/measure-support.sh
require_built "$APP" "$STANDIN"

# One start: prints "<splash ms> <window ms>".
measure_once() {
  local home="$WORK/home$1"
  mkdir -p "$home"
  local start splash="" window=""
  start=$(now_ms)
  HOME="$home" TQX4_SCENARIO="$ROOT/sim/scenarios/demo.json" TQX4_CLOUD_BASE_URL="$2" "$APP" >/dev/null 2>&1 &
  APP_PID=$!
  while [ -z "$window" ]; do
    if [ -z "$splash" ] && xdotool search --all --onlyvisible --pid "$APP_PID" --name "$SPLASH" >/dev/null 2>&1; then
      splash=$(( $(now_ms) - start ))
    fi
    if xdotool search --all --onlyvisible --pid "$APP_PID" --name "$TITLE" >/dev/null 2>&1; then
      window=$(( $(now_ms) - start ))
    fi
    if [ $(( $(now_ms) - start )) -gt 60000 ] || ! kill -0 "$APP_PID" 2>/dev/null; then
      window="-1"
    fi
  done
  kill -TERM "$APP_PID" 2>/dev/null || true
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=""
  echo "${splash:--1} $window"
}

printf "%-10s %5s %18s %18s\n" "cloud" "runs" "splash shown (ms)" "window shown (ms)"
run=0
for behaviour in answering refusing silent; do
  out="$WORK/standin-$behaviour"
  "$STANDIN" --port 0 --behaviour "$behaviour" < /dev/null > "$out" 2>&1 &
  STANDIN_PID=$!
  url=""
  for _ in $(seq 1 200); do
    url=$(head -n 1 "$out" 2>/dev/null || true)
    case "$url" in http://127.0.0.1:*) break ;; esac
    url=""
    sleep 0.05
  done
  [ -n "$url" ] || { echo "the stand-in did not start" >&2; exit 1; }

  splashes=()
  windows=()
  for _ in $(seq 1 "$RUNS"); do
    run=$(( run + 1 ))
    read -r s w < <(measure_once "$run" "$url")
    splashes+=("$s")
    windows+=("$w")
  done
  kill "$STANDIN_PID" 2>/dev/null || true
  wait "$STANDIN_PID" 2>/dev/null || true
  STANDIN_PID=""

  printf "%-10s %5s %18s %18s   (runs: %s)\n" "$behaviour" "$RUNS" \
    "$(printf '%s\n' "${splashes[@]}" | median)" "$(printf '%s\n' "${windows[@]}" | median)" "${windows[*]}"
done
