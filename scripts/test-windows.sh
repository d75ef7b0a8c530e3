#!/usr/bin/env bash
# Runs the tests of the Windows build (scripts/build-windows.sh) under Wine on
# a virtual X display: the job tests, mpdemo.exe driven from outside, and its
# imports. The Wine prefix lives in the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/xvfb-dialog.sh
source scripts/wine-prefix.sh

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
[[ -x $wine ]] || { echo "FAIL: no Wine at $wine (Debian's wine64 package)"; exit 1; }
export WINEPREFIX=$PWD/build-windows/wine WINEDEBUG=-all
# A wineserver left from a run without a display would keep windows from opening.
"$wineserver" -k 2>/dev/null || true
start_xvfb
trap '"$wineserver" -k 2>/dev/null || true; xd_cleanup' EXIT

make_wine_prefix
ctest --test-dir build-windows --output-on-failure "$@"
