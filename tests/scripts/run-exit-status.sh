#!/usr/bin/env bash
# scripts/run.sh ends with the program's own exit status, with the cloud
# stand-in it starts itself and with one the user points it at
# (TQX4_CLOUD_BASE_URL). It runs here in a copy of the tree where installing,
# building, the program and the stand-in are stand-ins of their own: the
# program ends with the status the case gives, the stand-in prints its
# address and waits until it is stopped.
set -uo pipefail

SOURCE_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

TREE="$WORK/tree"
BUILD="$WORK/build"
mkdir -p "$TREE/scripts" "$WORK/bin" "$BUILD/app/TQX4_artefacts/RelWithDebInfo"
cp "$SOURCE_ROOT/scripts/run.sh" "$TREE/scripts/run.sh"
printf '#!/bin/sh\nexit 0\n' > "$TREE/scripts/install-deps.sh"
printf '#!/bin/sh\nexit 0\n' > "$WORK/bin/cmake"
cat > "$BUILD/app/TQX4_artefacts/RelWithDebInfo/TQX4" <<'PROGRAM'
#!/bin/sh
echo "$TQX4_CLOUD_BASE_URL" > "$PROGRAM_SAW"
exit "$PROGRAM_STATUS"
PROGRAM
cat > "$BUILD/tqx_cloud_standin" <<'STANDIN'
#!/bin/sh
echo "$$" > "$STANDIN_PID_FILE"
echo "http://127.0.0.1:45678/"
exec sleep 600
STANDIN
chmod +x "$TREE/scripts/"*.sh "$WORK/bin/cmake" "$BUILD/app/TQX4_artefacts/RelWithDebInfo/TQX4" "$BUILD/tqx_cloud_standin"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# One run: the program's status, and the cloud address given or none.
run_case() {
  local status=$1 url=$2
  local saw="$WORK/saw" pidfile="$WORK/standin.pid"
  rm -f "$saw" "$pidfile"
  local env_url=()
  [ -n "$url" ] && env_url=(TQX4_CLOUD_BASE_URL="$url")
  env -u TQX4_CLOUD_BASE_URL "${env_url[@]}" DISPLAY=:0 PATH="$WORK/bin:$PATH" TQX_BUILD_DIR="$BUILD" \
    PROGRAM_STATUS="$status" PROGRAM_SAW="$saw" STANDIN_PID_FILE="$pidfile" \
    "$TREE/scripts/run.sh" < /dev/null > "$WORK/out" 2>&1
  local got=$?
  local what="program ending with $status, cloud ${url:-started by run.sh}"
  [ "$got" -eq "$status" ] || fail "$what: run.sh ended with $got"$'\n'"$(cat "$WORK/out")"
  [ -f "$saw" ] || { fail "$what: the program was not started"; return; }
  if [ -n "$url" ]; then
    [ "$(cat "$saw")" = "$url" ] || fail "$what: the program got the cloud address $(cat "$saw")"
    [ ! -f "$pidfile" ] || fail "$what: a stand-in was started although an address was given"
  else
    [ "$(cat "$saw")" = "http://127.0.0.1:45678/" ] || fail "$what: the program got the cloud address $(cat "$saw")"
    if [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then
      fail "$what: the stand-in still runs after the program ended"
      kill "$(cat "$pidfile")" 2>/dev/null
    fi
  fi
}

for status in 0 3; do
  run_case "$status" "http://127.0.0.1:8123/"
  run_case "$status" ""
done

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed" >&2
  exit 1
fi
echo "run.sh ended with the program's status in every case"
