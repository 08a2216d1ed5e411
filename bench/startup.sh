#!/usr/bin/env bash
# Start-up time and memory of the program against a bare WebKitGTK window
# showing the same page (bench/bare_webview.cpp), on a private X server and
# session bus. Needs a built tree (scripts/build.sh).
#
# The two run in interleaved pairs, each pair one run of each, the side that
# goes first alternating from pair to pair, so that a machine that gets busier
# or quieter weighs on both alike. Each figure is given as the smallest, middle
# and largest of the per-pair ratios (program / bare), beside each side's
# median. Both sides run the same probe (bench/probes/greeting_drawn.js):
#   first page script  exec until the page's first script runs;
#   greeting drawn     exec until the page's second animation frame after the
#                      dashboard's greeting card with the system line entered
#                      the document (each side answers the dashboard's two
#                      calls over its own bridge);
#   private, PSS       SETTLE seconds after the greeting is drawn: private
#                      (Private_Clean + Private_Dirty) and proportional (Pss)
#                      memory from /proc/PID/smaps_rollup, summed over the
#                      process and every process below it (web, network).
# PAIRS (16), WARMUP pairs left out (2), SETTLE seconds (3), BUILD_DIR (build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}

if [[ ${1:-} != --inside ]]; then
  source scripts/private-display.sh
  start_private_display
  dbus-run-session -- bash bench/startup.sh --inside
  exit
fi

pairs=${PAIRS:-16} warmup=${WARMUP:-2} settle=${SETTLE:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Both sides keep their web profiles here, not under the home folder.
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
probe=$PWD/bench/probes/greeting_drawn.js
bare=("$build/bench/bare_webview")
ours=("$build/tovrik-desktop-probe")

# The process and every process below it.
tree() {
  local all=$1 next=$1
  while [[ -n $next ]]; do
    next=$(for p in $next; do cat /proc/"$p"/task/*/children 2>/dev/null; done | xargs)
    all="$all $next"
  done
  echo $all
}

# "<private kB> <pss kB> <processes>" summed over the given processes.
memory() {
  for p in "$@"; do cat /proc/"$p"/smaps_rollup 2>/dev/null; done |
    awk '/^Private_(Clean|Dirty):/ {priv += $2} /^Pss:/ {pss += $2; n++} END {print priv, pss, n}'
}

# ms since $1 (an $EPOCHREALTIME value).
since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN {printf "%.1f", (b - a) * 1000}'; }

# One run of one side; prints "<first ms> <drawn ms> <private kB> <pss kB> <processes>".
run() {
  local fifo=$work/fifo fd pid start first="" drawn="" line
  rm -f "$fifo" && mkfifo "$fifo"
  start=$EPOCHREALTIME
  # setsid: its own process group, so that the whole tree ends at once.
  TOVRIK_PROBE_SCRIPT=$probe BARE_PROBE_SCRIPT=$probe setsid "$@" >"$fifo" 2>>"$work/stderr" &
  pid=$!
  exec {fd}<"$fifo"
  while [[ -z $drawn ]] && read -r -t 120 -u "$fd" line; do
    case $line in
      'PROBE {"name":"first-script"}') first=$(since "$start") ;;
      'PROBE {"name":"drawn"}') drawn=$(since "$start") ;;
    esac
  done
  if [[ -z $first || -z $drawn ]]; then
    echo "$1 did not draw the greeting; its standard error:" >&2
    cat "$work/stderr" >&2
    kill -- -"$pid" 2>/dev/null
    exit 1
  fi
  sleep "$settle"
  local procs
  procs=$(tree "$pid")
  echo "$first $drawn $(memory $procs)"
  kill -- -"$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exec {fd}<&-
  # The next run starts only when this one's web and network processes are gone.
  for _ in $(seq 100); do
    local alive=0
    for p in $procs; do [[ -e /proc/$p ]] && alive=1; done
    ((alive)) || break
    sleep 0.1
  done
}

load_before=$(cut -d' ' -f1 /proc/loadavg)
rows=$work/rows
for ((i = -warmup; i < pairs; i++)); do
  if ((i % 2 == 0)); then
    b=$(run "${bare[@]}"); o=$(run "${ours[@]}")
  else
    o=$(run "${ours[@]}"); b=$(run "${bare[@]}")
  fi
  ((i < 0)) || echo "$b $o" >>"$rows"
  printf '  pair %2d  bare %s  program %s\n' "$i" "$b" "$o" >&2
done
load_after=$(cut -d' ' -f1 /proc/loadavg)

# Smallest, median and largest of the numbers on standard input.
spread() { sort -g | awk '{v[NR] = $1} END {print v[1], (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2, v[NR]}'; }

# A row holds the bare side's first, drawn, private, pss, processes, then the program's.
stats() {  # column of the bare side, divisor, label
  local b=$1 o=$(($1 + 5)) div=$2 label=$3 bare_median ours_median low median high
  read -r _ bare_median _ < <(awk -v c="$b" -v d="$div" '{print $c / d}' "$rows" | spread)
  read -r _ ours_median _ < <(awk -v c="$o" -v d="$div" '{print $c / d}' "$rows" | spread)
  read -r low median high < <(awk -v b="$b" -v o="$o" '{print $o / $b}' "$rows" | spread)
  printf '| %s | %.1f | %.1f | %.3f | %.3f | %.3f |\n' "$label" "$bare_median" "$ours_median" "$low" "$median" "$high"
}

processes=$(awk '{print $5 "+" $10}' "$rows" | sort -u | xargs)
echo
echo "$pairs interleaved pairs after $warmup warm-up pairs; memory $settle s after the greeting is drawn;"
echo "processes per side (bare+program): $processes; load average $load_before before, $load_after after, on $(nproc) cores."
echo
echo "| figure | bare, median | program, median | program / bare per pair: min | median | max |"
echo "|---|---:|---:|---:|---:|---:|"
stats 1 1 "exec to first page script (ms)"
stats 2 1 "exec to greeting drawn (ms)"
stats 3 1024 "private memory, all processes (MB)"
stats 4 1024 "PSS, all processes (MB)"
