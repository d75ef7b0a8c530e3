#!/usr/bin/env bash
# Builds and runs the benchmarks: each job against a bare loop of the same
# library calls. Arg 0/1 of the factor rows picks the number; of the pi rows,
# 0 is a first run (empty pi cache) and 1 a warm one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMPDEMO_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target job_bench
build-bench/bench/job_bench "$@"
