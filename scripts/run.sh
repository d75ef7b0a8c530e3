#!/usr/bin/env bash
# Builds the program and runs it: the dialog on a desktop; without a display,
# the same job headless (versions, a divisor of the default number, pi^1000).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target mpdemo mpdemo-cli
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  exec build/mpdemo
fi
echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running the jobs with mpdemo-cli."
build/mpdemo-cli versions
build/mpdemo-cli factor
build/mpdemo-cli pi
