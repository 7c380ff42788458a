#!/usr/bin/env bash
# Builds the headless core tests with ThreadSanitizer and runs them: a data
# race, a use after free across threads or a lock taken out of order fails
# the test it happens in. Too slow for every CI run; run it after a change to
# threads, locks or what they share.
#   ./scripts/tsan.sh                 every core test
#   ./scripts/tsan.sh -R NodeWalk     the tests ctest -R selects
# TQX_TSAN_BUILD_DIR sets the build folder (default build-tsan), TQX_TSAN_JOBS
# the parallel builds and tests (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${TQX_TSAN_BUILD_DIR:-"$ROOT/build-tsan"}
JOBS=${TQX_TSAN_JOBS:-4}
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQX_SANITIZE_THREAD=ON \
  -DTQX_BUILD_APP=OFF -DTQX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target tqx_core_tests

# halt_on_error: the first report ends the test with a failure, so ctest
# names every test that races. The reports go to the test's output.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 history_size=4 ${TSAN_OPTIONS:-}"
ctest --test-dir "$BUILD_DIR" -L core --output-on-failure -j "$JOBS" --timeout 1800 "$@"
