# Sourced (not run) by the scripts that need an X display where none is set.
#
#   start_virtual_display   starts Xvfb on a display number no X server holds
#                           (Xvfb chooses it and says which once it takes
#                           connections), exports DISPLAY and sets
#                           VIRTUAL_DISPLAY_PID; when Xvfb is missing or does
#                           not start it says why and returns 1.
#   stop_virtual_display    ends that Xvfb, if one was started.
#
# A display for every GUI test that runs at the same time, so that no test
# sees another's windows, focus or pointer (a pop-up menu or call-out box
# closes when a window of another program takes the focus):
#
#   start_test_displays COUNT SPEC_FILE
#                           starts COUNT virtual displays side by side and
#                           writes SPEC_FILE, a ctest resource specification
#                           that offers them as resource "display"; ctest
#                           hands each GUI test one of them
#                           (tests/ui/GuiTestMain.cpp reads which). DISPLAY is
#                           the first, for anything run without ctest's
#                           allocation. Returns 1, saying why, when a display
#                           does not start.
#   stop_test_displays      ends them.

VIRTUAL_DISPLAY_PID=""
TEST_DISPLAY_PIDS=()

# Starts one Xvfb that writes its display number into $1/display once it
# takes connections; its process id is in LAUNCHED_XVFB_PID.
launch_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$1/display" >"$1/log" 2>&1 &
  LAUNCHED_XVFB_PID=$!
}

# Waits for the Xvfb launched into folder $1 with process id $2 and prints
# its display number; when it does not start it says why and returns 1.
await_xvfb() {
  local dir="$1" pid="$2" number=""
  # Up to 30 s on a busy machine; the number ends with a line break.
  for _ in $(seq 1 300); do
    if [ "$(wc -l < "$dir/display")" -ge 1 ]; then
      number=$(head -n 1 "$dir/display" | tr -dc '0-9')
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$number" ]; then
    echo "Xvfb could not start a virtual display. Its output:" >&2
    cat "$dir/log" >&2
    return 1
  fi
  echo "$number"
}

xvfb_installed() {
  if ! command -v Xvfb >/dev/null 2>&1; then
    echo "No display: DISPLAY is not set and Xvfb is not installed (package xvfb)." >&2
    return 1
  fi
}

start_virtual_display() {
  xvfb_installed || return 1
  local dir number
  dir=$(mktemp -d)
  launch_xvfb "$dir"
  VIRTUAL_DISPLAY_PID=$LAUNCHED_XVFB_PID
  if ! number=$(await_xvfb "$dir" "$VIRTUAL_DISPLAY_PID"); then
    stop_virtual_display
    rm -rf "$dir"
    return 1
  fi
  rm -rf "$dir"
  export DISPLAY=":$number"
}

stop_virtual_display() {
  if [ -n "$VIRTUAL_DISPLAY_PID" ]; then
    kill "$VIRTUAL_DISPLAY_PID" 2>/dev/null || true
    wait "$VIRTUAL_DISPLAY_PID" 2>/dev/null || true
    VIRTUAL_DISPLAY_PID=""
  fi
}

start_test_displays() {
  xvfb_installed || return 1
  local count="$1" spec="$2" dirs=() numbers=() entries="" number i
  for i in $(seq 0 $((count - 1))); do
    dirs+=("$(mktemp -d)")
    launch_xvfb "${dirs[$i]}"
    TEST_DISPLAY_PIDS+=("$LAUNCHED_XVFB_PID")
  done
  for i in $(seq 0 $((count - 1))); do
    if ! number=$(await_xvfb "${dirs[$i]}" "${TEST_DISPLAY_PIDS[$i]}"); then
      stop_test_displays
      rm -rf "${dirs[@]}"
      return 1
    fi
    numbers+=("$number")
    entries="$entries${entries:+,}{\"id\":\"$number\",\"slots\":1}"
  done
  rm -rf "${dirs[@]}"
  printf '{"version":{"major":1,"minor":0},"local":[{"display":[%s]}]}\n' "$entries" > "$spec"
  export DISPLAY=":${numbers[0]}"
}

stop_test_displays() {
  for pid in "${TEST_DISPLAY_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${TEST_DISPLAY_PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  TEST_DISPLAY_PIDS=()
}
