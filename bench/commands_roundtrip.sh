#!/usr/bin/env bash
# Round trip of invoke("greet") from the page against a bare WebKitGTK script
# message on the same page, on a private X server and session bus. Needs a built tree
# (scripts/build.sh); extra arguments go to the benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/private-display.sh
start_private_display
dbus-run-session -- "${BUILD_DIR:-build}/bench/commands_bench" "$@"
