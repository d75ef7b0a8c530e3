#!/usr/bin/env bash
# Runs the factor job's fuzz target for a bounded time, seeded with the case
# table and the refusals of the tests. Usage: run_fuzz.sh FUZZ_BINARY SECONDS
set -euo pipefail
fuzzer=$1 seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
i=0
while read -r number _; do
  [[ -z $number || $number == \#* ]] && continue
  printf '%s' "$number" >"$work/corpus/case-$((i++))"
done <"$here/../data/factor_cases.txt"
for text in "" "   " "+15" "12a45" "0x1F" "1.5" "- 15" "0" "-0" "1" "-1" "97" "-15" " 0015 "; do
  printf '%s' "$text" >"$work/corpus/case-$((i++))"
done
# -timeout: one input may take that long at the most; -max_len: what the dialog
# accepts; -close_fd_mask=2: the boxes of refused texts would fill the log.
status=0
"$fuzzer" "$work/corpus" -max_total_time="$seconds" -timeout=20 -max_len=127 \
  -print_final_stats=1 -close_fd_mask=2 -artifact_prefix="$work/" >"$work/log" 2>&1 || status=$?
grep -E "^stat::(number_of_executed_units|peak_rss_mb)" "$work/log" || true
if [[ $status -ne 0 ]]; then
  echo "FAIL: the fuzzer found an input that the factor job does not survive (exit code $status)"
  tail -n 40 "$work/log"
  for crash in "$work"/crash-* "$work"/timeout-*; do
    [[ -e $crash ]] && { echo "input:"; od -c "$crash" | head -n 5; }
  done
  # Not libFuzzer's own code: its finding exits 77, which reads as a skip.
  exit 1
fi
echo "ok: the factor job survived $seconds s of the fuzzer"
