#!/usr/bin/env bash
# Makes docs/screenshot.png: the dialog under a virtual X display after
# "Factor" and "Calculate". Needs ImageMagick's import besides the build tools.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
command -v import >/dev/null || { echo "needs ImageMagick (apt-get install imagemagick)"; exit 1; }
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target mpdemo
source scripts/xvfb-dialog.sh

start_xvfb
start_dialog build/mpdemo
click $FACTOR_BUTTON
sleep 1
click $CALCULATE_BUTTON
sleep 1
mkdir -p docs
import -window "$window" docs/screenshot.png
click $EXIT_BUTTON
expect_exit_zero_within 5
echo "docs/screenshot.png"
