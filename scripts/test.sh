#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the page's
# tests (Vitest), then the C++ unit tests and the window tests (ctest) on a
# private X server and session bus. Exits non-zero if anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh || exit 1
scripts/build.sh || exit 1

page_log=$(mktemp)
(cd web && npx vitest run) 2>&1 | tee "$page_log"
page_status=${PIPESTATUS[0]}

source scripts/private-display.sh
start_private_display || exit 1

ctest_log=$(mktemp)
dbus-run-session -- ctest --test-dir build --output-on-failure -j"${TEST_JOBS:-4}" 2>&1 | tee "$ctest_log"
ctest_status=${PIPESTATUS[0]}

echo
echo "page tests (Vitest): $(sed 's/\x1b\[[0-9;]*m//g' "$page_log" | grep -E '^\s*Tests\s' | tail -1 | xargs)"
grep -E '^[0-9]+% tests passed' "$ctest_log" | tail -1
rm -f "$ctest_log" "$page_log"
[[ $page_status -eq 0 && $ctest_status -eq 0 ]]
