#!/usr/bin/env bash
# Builds and runs the benchmarks. Without arguments: each job against a bare
# loop of the same library calls (arg 0/1 of the factor rows picks the number;
# of the pi rows, 0 is a first run with an empty pi cache and 1 a warm one),
# then mpdemo-cli "factor 15" against "versions" as whole processes, side by
# side, and mpdemo's start-up to its first paint against a bare Qt dialog of
# twenty widgets, under a virtual X display; then what a screen reader costs
# with Orca reading, against that bare dialog and the same dialog in GTK
# (bench/screen_reader.sh).
# With arguments: they go to job_bench alone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMPDEMO_BENCH=ON >/dev/null
cmake --build build-bench -j "$(nproc)" --target job_bench cli_process_bench startup_bench bare_dialog mpdemo
if [[ $# -gt 0 ]]; then
  exec build-bench/bench/job_bench "$@"
fi
build-bench/bench/job_bench
build-bench/bench/cli_process_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true
source tests/lib/xvfb-dialog.sh
start_xvfb
export XDG_RUNTIME_DIR=$xd_work
build-bench/bench/startup_bench 30 build-bench/mpdemo build-bench/tests/bare_dialog
MPDEMO_DIALOG_TABLE=$PWD/build-bench/dialog_table.tsv dbus-run-session -- \
  bench/screen_reader.sh build-bench/mpdemo build-bench/tests/bare_dialog 5
