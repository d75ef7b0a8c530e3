#!/usr/bin/env bash
# The real mpdemo as a screen reader meets it: an AT-SPI client walks its
# tree, sets the number, presses Factor and reads the divisor back. The same
# client then drives mpdemo started with each standard stream closed, as some
# launchers start programs: each must factor and end with exit code 0.
# Runs inside its own D-Bus session and virtual X display, as CTest starts it:
# XDG_RUNTIME_DIR=DIR dbus-run-session -- e2e_accessible.sh PATH_TO_MPDEMO
set -euo pipefail
mpdemo=("$@")  # the program, after the emulator of a cross build
source "$(dirname "$0")/lib/xvfb-dialog.sh"

start_xvfb
start_accessibility
# Qt says at start that this is unset: text that, with stderr closed, once
# went into the display connection.
unset XDG_RUNTIME_DIR

launch() {  # STREAMS: open, or the one to close
  case $1 in
    open) "${mpdemo[@]}" >"$xd_work/out" 2>&1 & ;;
    "0<&-") "${mpdemo[@]}" 0<&- >"$xd_work/out" 2>&1 & ;;
    "1>&-") "${mpdemo[@]}" 1>&- 2>"$xd_work/out" & ;;
    "2>&-") "${mpdemo[@]}" >"$xd_work/out" 2>&- & ;;
  esac
  app_pid=$!
}

launch open
client tree
client factor 15
expect_exit_zero
echo "ok: the accessible tree, and Factor through AT-SPI"

# The end-to-end scenario, each run a mpdemo of its own: every step is run,
# and each run ends with the exit code it names.
scenario=$(dirname "$0")/data/scenario.txt
for run in $(seq "$(client scenario-runs "$scenario")"); do
  launch open
  client scenario "$scenario" "$run" | tee "$xd_work/run.log" >>"$xd_work/scenario.log" ||
    { cat "$xd_work/run.log"; echo "FAIL: scenario run $run"; exit 1; }
  want=$(sed -n 's/^exit-code: //p' "$xd_work/run.log")
  code=0
  wait "$app_pid" || code=$?
  app_pid=
  [[ -n $want && $code -eq $want ]] || { cat "$xd_work/run.log"; echo "FAIL: run $run: exit code $code, not ${want:-given}"; exit 1; }
done
ran=$(grep -o '^ok: scenario line [0-9]*' "$xd_work/scenario.log" | grep -o '[0-9]*$' | tr '\n' ' ')
steps=$(grep -n -v -E '^(#|$|open$)' "$scenario" | cut -d: -f1 | tr '\n' ' ')
[[ $ran == "$steps" ]] || { echo "FAIL: scenario steps run: $ran; in the file: $steps"; exit 1; }
echo "ok: the end-to-end scenario through AT-SPI ($(wc -w <<<"$steps") steps)"

for streams in "0<&-" "1>&-" "2>&-"; do
  launch "$streams"
  client factor 28156293808444714733245429
  expect_exit_zero
  echo "ok: started with $streams, mpdemo factors and Exit ends it with exit code 0"
done
