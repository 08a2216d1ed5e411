#!/usr/bin/env bash
# Start-up time (exec until the page's first script runs) and memory after
# the page has loaded: the program against a bare WebKitGTK window serving
# the same page from the same scheme. Needs a built tree (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-20}

source scripts/private-display.sh
start_private_display
export TOVRIK_PROBE_SCRIPT=$PWD/bench/probes/first_script_exit.js

echo "== exec to first page script ($runs runs each)"
dbus-run-session -- hyperfine -N --warmup 3 --runs "$runs" \
  -n bare build/bench/bare_webview \
  -n tovrik build/tovrik-desktop-probe

# PSS of a process and all its descendants, in kB.
tree_pss() {
  local pids=$1 all=$1 next
  while :; do
    next=$(for p in $pids; do cat /proc/$p/task/*/children 2>/dev/null; done | xargs)
    [[ -z $next ]] && break
    all="$all $next"; pids=$next
  done
  for p in $all; do awk '/^Pss:/ {print $2}' /proc/$p/smaps_rollup 2>/dev/null; done | awk '{s+=$1} END {print s}'
}

measure() {  # name title command...
  local name=$1 title=$2; shift 2
  unset TOVRIK_PROBE_SCRIPT
  BARE_STAY=1 "$@" >/dev/null 2>&1 &
  local pid=$!
  xdotool search --sync --onlyvisible --name "^$title\$" >/dev/null
  sleep 4
  local hwm pss
  hwm=$(awk '/^VmHWM:/ {print $2}' /proc/$pid/status)
  pss=$(tree_pss $pid)
  printf '%-8s host peak RSS %6d kB   PSS of host and web processes %7d kB\n' "$name" "$hwm" "$pss"
  kill -- -$pid 2>/dev/null || kill $pid
  wait $pid 2>/dev/null || true
}

echo "== memory after load"
export -f measure tree_pss
dbus-run-session -- bash -c 'set -m; measure bare Bare build/bench/bare_webview; measure tovrik "Tovrik Desktop" build/tovrik-desktop'
