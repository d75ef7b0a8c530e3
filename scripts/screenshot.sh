#!/usr/bin/env bash
# Makes docs/screenshot.png (the Linux dialog) and docs/screenshot-wine.png
# (mpdemo.exe under Wine), each under a virtual X display after "Factor" and
# "Calculate". Needs ImageMagick's import besides the build tools.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
command -v import >/dev/null || { echo "needs ImageMagick (apt-get install imagemagick)"; exit 1; }
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target mpdemo
scripts/build-windows.sh >/dev/null
source scripts/xvfb-dialog.sh

shoot() {  # PROGRAM... OUTPUT: starts the program, presses the buttons, takes the picture
  local output=${*: -1}
  start_dialog "${@:1:$#-1}"
  sleep 1  # Wine takes the first click only once the window is settled
  click $FACTOR_BUTTON
  sleep 1
  click $CALCULATE_BUTTON
  sleep 1
  import -window "$window" "$output"
  click $EXIT_BUTTON
  expect_exit_zero_within 10
  echo "$output"
}

start_xvfb
mkdir -p docs
shoot build/mpdemo docs/screenshot.png
export WINEPREFIX=$PWD/build-windows/wine WINEDEBUG=-all
/usr/lib/wine/wineserver -k 2>/dev/null || true
WINEDLLOVERRIDES="mscoree,mshtml=" /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
shoot /usr/lib/wine/wine64 build-windows/mpdemo.exe docs/screenshot-wine.png
/usr/lib/wine/wineserver -k 2>/dev/null || true
