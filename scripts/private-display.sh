# Sourced: starts a private Xvfb on a free display, exports DISPLAY, and
# stops the server when the sourcing script exits.
start_private_display() {
  exec {display_fd}<> <(:)
  Xvfb -displayfd "$display_fd" -noreset -nolisten tcp -screen 0 1920x1080x24 >/dev/null 2>&1 &
  private_xvfb_pid=$!
  trap 'kill "$private_xvfb_pid" 2>/dev/null; wait "$private_xvfb_pid" 2>/dev/null' EXIT
  local number
  read -r -t 20 -u "$display_fd" number || { echo "Xvfb did not start" >&2; return 1; }
  # No accessibility bus: nothing is autolaunched or left behind.
  export DISPLAY=":$number" NO_AT_BRIDGE=1
}
