# Sourced (not run) by the scripts that need an X display where none is set.
#
#   start_virtual_display   starts Xvfb on a display number no X server holds
#                           (Xvfb chooses it and says which once it takes
#                           connections), exports DISPLAY and sets
#                           VIRTUAL_DISPLAY_PID; when Xvfb is missing or does
#                           not start it says why and returns 1.
#   stop_virtual_display    ends that Xvfb, if one was started.

VIRTUAL_DISPLAY_PID=""

start_virtual_display() {
  if ! command -v Xvfb >/dev/null 2>&1; then
    echo "No display: DISPLAY is not set and Xvfb is not installed (package xvfb)." >&2
    return 1
  fi
  local dir number=""
  dir=$(mktemp -d)
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" >"$dir/log" 2>&1 &
  VIRTUAL_DISPLAY_PID=$!
  # Up to 30 s on a busy machine; the number ends with a line break.
  for _ in $(seq 1 300); do
    if [ "$(wc -l < "$dir/display")" -ge 1 ]; then
      number=$(head -n 1 "$dir/display" | tr -dc '0-9')
      break
    fi
    kill -0 "$VIRTUAL_DISPLAY_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$number" ]; then
    echo "Xvfb could not start a virtual display. Its output:" >&2
    cat "$dir/log" >&2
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
