#!/usr/bin/env bash
# The real mpdemo under a virtual X display: it opens its dialog, and a click
# on "Exit" ends it with exit code 0, also while a factor worker still runs.
# Usage: e2e_mpdemo.sh PATH_TO_MPDEMO
set -euo pipefail
mpdemo=$1
source "$(dirname "$0")/../scripts/xvfb-dialog.sh"

start_xvfb

start_dialog "$mpdemo"
click $EXIT_BUTTON
expect_exit_zero_within 5
echo "ok: Exit ends the dialog with exit code 0"

start_dialog "$mpdemo"
click $NUMBER_FIELD
xdotool key --window "$window" ctrl+a
xdotool type --window "$window" 2100000000000634100000000003293
click $FACTOR_BUTTON  # about a second of search
click $EXIT_BUTTON
expect_exit_zero_within 1
echo "ok: Exit while a factor worker runs ends at once with exit code 0"
