#!/usr/bin/env bash
# Runs the accessible surface's fuzz target for a bounded time, seeded with
# the corpus in accessible_corpus/, on a virtual X display and inside a D-Bus
# session of its own, whose accessibility bus the target starts.
# Usage: dbus-run-session -- run_accessible_fuzz.sh FUZZ_BINARY SECONDS
set -euo pipefail
fuzzer=$1 seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/xvfb-dialog.sh"
start_xvfb
export XDG_RUNTIME_DIR=$xd_work/runtime
keep_accessibility_bus_private
# The accessibility bus is up before the target asks for it: Qt asks once, and
# on a busy machine the bus's launcher can answer later than Qt waits.
for _ in $(seq 600); do  # a guard against a hang, not a bound on the time
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    >/dev/null 2>&1 && break
  sleep 0.5
done
cp -r "$here/accessible_corpus" "$xd_work/corpus"
# -timeout: a call that never ends (the target gives up on a reply after 30 s;
# the calls themselves take microseconds to a tenth of a second);
# -detect_leaks=0: Qt and fontconfig keep caches for the life of the process,
# which the leak check after each input would count (the leak test covers
# the program's own).
status=0
"$fuzzer" "$xd_work/corpus" -max_total_time="$seconds" -timeout=300 -max_len=512 -detect_leaks=0 \
  -print_final_stats=1 -artifact_prefix="$xd_work/" >"$xd_work/log" 2>&1 || status=$?
grep -E "^stat::(number_of_executed_units|peak_rss_mb)" "$xd_work/log" || true
if [[ $status -ne 0 ]]; then
  echo "FAIL: the fuzzer found a call that the dialog does not survive or answer (exit code $status)"
  grep -E "^accessible fuzz:" "$xd_work/log" || tail -n 40 "$xd_work/log"
  for found in "$xd_work"/crash-* "$xd_work"/timeout-*; do
    [[ -e $found ]] && { echo "input:"; head -c 600 "$found"; echo; }
  done
  # Not libFuzzer's own code: its finding exits 77, which reads as a skip.
  exit 1
fi
echo "ok: the accessible surface survived $seconds s of the fuzzer"
