#!/usr/bin/env bash
# Builds the tests with ThreadSanitizer and runs them: a data race, a use
# after free across threads or a lock taken out of order fails the test it
# happens in. The window tests run too, each on a virtual display of its own,
# with the program's pages, menus and user actions beside the network
# service and the user-action thread; the app tests hand the program they
# start these options and fail on a report it writes (tests/app/AppUnderTest.h).
# Too slow for every CI run; run it
# after a change to threads, locks or what they share.
#   ./scripts/tsan.sh                 every test, the window tests included
#   ./scripts/tsan.sh -L core         the headless tests alone
#   ./scripts/tsan.sh -L gui          the window tests alone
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

./scripts/install-deps.sh

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQX_SANITIZE_THREAD=ON \
  -DTQX_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"

# halt_on_error: the first report ends the test with a failure, so ctest
# names every test that races. The reports go to the test's output; the
# program the application tests start writes its own beside its log
# (log_path), where those tests look for them.
# A report inside a library built without ThreadSanitizer is left out
# (scripts/tsan-suppressions.txt says which, and why).
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 history_size=4 suppressions=$ROOT/scripts/tsan-suppressions.txt ${TSAN_OPTIONS:-}"

. "$ROOT/scripts/virtual-display.sh"
RESOURCES=()
if command -v Xvfb >/dev/null 2>&1; then
  SPEC=$(mktemp)
  trap 'stop_test_displays; rm -f "$SPEC"' EXIT
  start_test_displays "$JOBS" "$SPEC"
  RESOURCES=(--resource-spec-file "$SPEC")
elif [ -z "${DISPLAY:-}" ]; then
  start_virtual_display
fi

# Instrumented code runs several times slower: the per-test limit is raised.
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 3600 "${RESOURCES[@]}" "$@"
