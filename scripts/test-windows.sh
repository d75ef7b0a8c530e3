#!/usr/bin/env bash
# Runs the tests of the Windows build (scripts/build-windows.sh) under Wine on
# a virtual X display: the job tests, mpdemo.exe driven from outside, and its
# imports. The Wine prefix lives in the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/lib/xvfb-dialog.sh
source tests/lib/wine-session.sh

start_wine
ctest --test-dir build-windows --output-on-failure "$@"
