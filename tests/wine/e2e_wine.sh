#!/usr/bin/env bash
# The real mpdemo.exe under Wine, driven from outside by drive_dialog.exe;
# Exit must end it with exit code 0. Needs DISPLAY and WINEPREFIX set.
# Usage: e2e_wine.sh WINE MPDEMO_EXE DRIVE_DIALOG_EXE
set -uo pipefail
wine=$1 mpdemo=$2 driver=$3
"$wine" "$mpdemo" &
app=$!
"$wine" "$driver" "Z:$mpdemo"
driven=$?
# However long it takes: a program that does not end is stopped by the test's time-out.
wait "$app"
code=$?
echo "mpdemo.exe exit code: $code"
[[ $driven -eq 0 && $code -eq 0 ]]
