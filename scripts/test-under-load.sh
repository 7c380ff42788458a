#!/usr/bin/env bash
# Runs the whole test suite while the machine is kept busy, and says whether
# it passed: a suite whose verdict depends on the machine's load gives none.
#
#   ./scripts/test-under-load.sh              one run
#   ./scripts/test-under-load.sh --runs 3     three runs in a row; passes only if all do
#
# The load: busy loops, TQX_LOAD_FACTOR (default 2) times the number of
# cores, beside the suite's own ctest jobs (as many as ./scripts/test.sh
# uses), so the machine carries two to three times what it can run. The
# script starts the loops, notes their process ids and ends exactly those,
# also when it is interrupted. The load average (/proc/loadavg) is sampled
# through each run and reported with its verdict.
#
# It builds first; the dependencies are those ./scripts/test.sh installs.
# Each GUI test gets a virtual display of its own, as in ./scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

RUNS=1
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) RUNS="$2"; shift 2 ;;
    *) echo "usage: $0 [--runs N]" >&2; exit 2 ;;
  esac
done

. "$ROOT/scripts/virtual-display.sh"

BUILD_DIR=${TQX_BUILD_DIR:-"$ROOT/build"}
CORES=$(nproc)
FACTOR=${TQX_LOAD_FACTOR:-2}
LOOPS=$((CORES * FACTOR))
JOBS=${TQX_TEST_JOBS:-$CORES}
WORK=$(mktemp -d)

LOAD_PIDS=()
CTEST_PID=""
SPEC="$WORK/displays.json"
RESOURCES=()

stop_load() {
  for pid in "${LOAD_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${LOAD_PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  LOAD_PIDS=()
}

clean_up() {
  # ctest runs in a process group of its own (its id is ctest's): the
  # tests it started end with it.
  if [ -n "$CTEST_PID" ]; then
    kill -- "-$CTEST_PID" 2>/dev/null || true
    wait "$CTEST_PID" 2>/dev/null || true
  fi
  stop_load
  stop_test_displays
  stop_virtual_display
  rm -rf "$WORK"
}
trap clean_up EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD_DIR" -j "${TQX_JOBS:-$CORES}"

# A display for each ctest job, on numbers no X server holds; without
# Xvfb the tests share the display that is set.
if command -v Xvfb >/dev/null 2>&1; then
  start_test_displays "$JOBS" "$SPEC"
  RESOURCES=(--resource-spec-file "$SPEC")
elif [ -z "${DISPLAY:-}" ]; then
  start_virtual_display   # says that Xvfb is missing
fi

start_load() {
  for _ in $(seq 1 "$LOOPS"); do
    ( while :; do :; done ) &
    LOAD_PIDS+=("$!")
  done
}

# Runs the suite in the background and notes the load average every ten
# seconds until it ends; its exit status is the suite's.
run_suite() {
  local log="$1"
  : > "$WORK/load.txt"
  setsid ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" "${RESOURCES[@]}" > "$log" 2>&1 &
  CTEST_PID=$!
  while kill -0 "$CTEST_PID" 2>/dev/null; do
    cut -d' ' -f1 /proc/loadavg >> "$WORK/load.txt"
    for _ in $(seq 1 10); do
      kill -0 "$CTEST_PID" 2>/dev/null || break
      sleep 1
    done
  done
  local status=0
  wait "$CTEST_PID" || status=$?
  CTEST_PID=""
  return "$status"
}

load_summary() {
  awk 'NF { n++; s += $1; if (n == 1 || $1 < lo) lo = $1; if ($1 > hi) hi = $1 }
       END { if (n) printf "load average (1 min) over the run: min %.1f, mean %.1f, max %.1f (%d samples)", lo, s / n, hi, n }' \
      "$WORK/load.txt"
}

echo "Cores: $CORES; busy loops: $LOOPS; ctest jobs: $JOBS; displays: ${#TEST_DISPLAY_PIDS[@]} of their own (else ${DISPLAY:-none})"
verdicts=()
failed_runs=0
for run in $(seq 1 "$RUNS"); do
  start_load
  echo "Run $run of $RUNS under load, started $(date -u +%H:%M:%S); uptime: $(uptime)"
  status=0
  run_suite "$WORK/ctest-$run.log" || status=$?
  summary=$(load_summary)
  end_uptime=$(uptime)
  stop_load
  result=$(grep -E "tests passed|tests failed" "$WORK/ctest-$run.log" | tail -1 || true)
  if [ "$status" -eq 0 ]; then
    verdict="PASSED"
  else
    verdict="FAILED"
    failed_runs=$((failed_runs + 1))
    sed -n '/The following tests FAILED/,$p' "$WORK/ctest-$run.log"
    cp "$WORK/ctest-$run.log" "$BUILD_DIR/test-under-load-run$run.log"
    echo "The whole output: $BUILD_DIR/test-under-load-run$run.log"
  fi
  echo "Run $run: $verdict: $result; $summary; uptime at the end: $end_uptime"
  verdicts+=("run $run: $verdict ($summary)")
done

echo
echo "Verdicts under load:"
for v in "${verdicts[@]}"; do
  echo "  $v"
done
[ "$failed_runs" -eq 0 ]
