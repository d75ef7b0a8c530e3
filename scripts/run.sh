#!/usr/bin/env bash
# Builds the program and runs its main job: the library versions, a divisor of
# the default number and the digits of pi^1000.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target mpdemo-cli
build/mpdemo-cli versions
build/mpdemo-cli factor
build/mpdemo-cli pi
