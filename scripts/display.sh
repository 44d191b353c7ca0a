# A virtual X display for the window's checks, stopped when the script ends.
# Sourced: start_virtual_display sets DISPLAY to a fresh Xvfb server.
start_virtual_display() {
  local number=90
  local tries
  while [ "$number" -lt 190 ]; do
    if [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; then
      number=$((number + 1))
      continue
    fi
    export DISPLAY=":$number"
    Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    VIRTUAL_DISPLAY_PID=$!
    trap 'kill "$VIRTUAL_DISPLAY_PID" 2>/dev/null || true' EXIT
    for tries in $(seq 100); do
      # Ours must still run: a server that lost the race for this number has ended, and
      # an answer on the display would then come from another one.
      kill -0 "$VIRTUAL_DISPLAY_PID" 2>/dev/null || break
      xdpyinfo >/dev/null 2>&1 && return 0
      sleep 0.1
    done
    kill "$VIRTUAL_DISPLAY_PID" 2>/dev/null || true
    number=$((number + 1))
  done
  echo "No virtual display could be started." >&2
  return 1
}
