#!/usr/bin/env bash
# Makes the README's pictures after "Factor" and "Calculate":
# docs/screenshot-debianN.png, the Linux dialog as the dialog test draws it on
# this Debian N (which compares the two from then on), and
# docs/screenshot-wine.png, mpdemo.exe under Wine on a virtual X display.
# Needs ImageMagick's import besides the build tools.
# Usage: screenshot.sh [linux]   linux: the Linux picture alone
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
command -v import >/dev/null || { echo "needs ImageMagick (apt-get install imagemagick)"; exit 1; }
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target dialog_tests

picture=docs/screenshot-debian$(. /etc/os-release && echo "$VERSION_ID").png
MPDEMO_WRITE_PICTURE=$PWD/$picture QT_QPA_PLATFORM=offscreen \
  build/tests/dialog_tests --gtest_filter=Dialog.LooksAsTheReadmePictureShows --gtest_brief=1
echo "$picture"
[[ ${1:-} != linux ]] || exit 0

scripts/build-windows.sh >/dev/null
source tests/lib/xvfb-dialog.sh
source tests/lib/wine-session.sh
start_wine
start_dialog "$wine" build-windows/mpdemo.exe
sleep 1  # Wine takes the first click only once the window is settled
click IDC_FACTOR
sleep 1
click IDC_CALCULATE
sleep 1
import -window "$window" docs/screenshot-wine.png
click IDC_EXIT
expect_exit_zero
echo docs/screenshot-wine.png
