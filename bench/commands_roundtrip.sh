#!/usr/bin/env bash
# Round trip of invoke("greet") from the page against a bare WebKitGTK script
# message, on a private X server and session bus. Needs a built tree
# (scripts/build.sh); extra arguments go to the benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."

exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -noreset -nolisten tcp -screen 0 1920x1080x24 >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null' EXIT
read -r -t 20 -u "$display_fd" n
export DISPLAY=":$n" NO_AT_BRIDGE=1
dbus-run-session -- "${BUILD_DIR:-build}/bench/commands_bench" "$@"
