#!/usr/bin/env bash
# Runs a command as a client of weston, in a Wayland-only session (weston on
# a virtual X display, for a seat with a keyboard and a pointer):
# on_weston.sh COMMAND [ARGUMENT...]. Exits with the command's code.
set -euo pipefail
source "$(dirname "$0")/lib/xvfb-dialog.sh"
start_xvfb
start_weston
code=0
env -u DISPLAY QT_QPA_PLATFORM=wayland "$@" || code=$?
exit "$code"
