#!/usr/bin/env bash
# Runs the Wine stage and the Linux end-to-end tests RUNS times in a row
# (default 12) with every core kept busy, and counts the runs that pass: a
# driver that races the program shows up here first. Needs the builds that
# scripts/test.sh leaves (build/, build-windows/).
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${1:-12}
busy=()
for _ in $(seq "$(nproc)"); do
  sh -c 'while :; do :; done' &
  busy+=($!)
done
trap 'kill "${busy[@]}" 2>/dev/null' EXIT
logs=$(mktemp -d)
wine_passed=0 linux_passed=0
for run in $(seq "$runs"); do
  scripts/test-windows.sh >"$logs/wine-$run.log" 2>&1 && wine_passed=$((wine_passed + 1))
  ctest --test-dir build -L e2e --output-on-failure >"$logs/linux-$run.log" 2>&1 &&
    linux_passed=$((linux_passed + 1))
  echo "run $run: Wine $wine_passed, Linux $linux_passed passed so far"
done
echo "Wine stage: $wine_passed of $runs passed; Linux end-to-end: $linux_passed of $runs passed (logs in $logs)"
[[ $wine_passed -eq $runs && $linux_passed -eq $runs ]]
