#!/usr/bin/env bash
# The real mpdemo as a screen reader meets it: an AT-SPI client walks its
# tree, sets the number, presses Factor and reads the divisor back (also under
# the GTK platform theme that GTK desktops set); calls it without arguments
# from the moment it joins the bus; then makes every call of every object with
# extreme arguments, every AT-SPI member name, and calls of 70 MiB. The same
# client then drives mpdemo started with each standard stream closed, as some
# launchers start programs, and on a bus that dbus-launch started for the
# display: each must factor and end with exit code 0.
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
    gtk-theme) QT_QPA_PLATFORMTHEME=gtk3 "${mpdemo[@]}" >"$xd_work/out" 2>&1 & ;;
    "0<&-") "${mpdemo[@]}" 0<&- >"$xd_work/out" 2>&1 & ;;
    "1>&-") "${mpdemo[@]}" 1>&- 2>"$xd_work/out" & ;;
    "2>&-") "${mpdemo[@]}" >"$xd_work/out" 2>&- & ;;
  esac
  app_pid=$!
}

launch open
client tree
client caret
client factor 15
expect_exit_zero
echo "ok: the accessible tree, and Factor through AT-SPI"

# Under the GTK platform theme, as on a GTK desktop: GTK in the program must
# not take the tree's place.
launch gtk-theme
client tree
client one-application
client factor 15
expect_exit_zero
echo "ok: under the GTK platform theme, the same tree and Factor"

# A reader that calls the program from the moment it joins the bus, with too
# few arguments: refused from the first call, and the program lives on.
client first-calls >"$xd_work/first-calls" 2>&1 &
first_calls=$!
for _ in $(seq 600); do grep -q listening "$xd_work/first-calls" && break; sleep 0.1; done
launch open
wait "$first_calls" || { cat "$xd_work/first-calls"; exit 1; }
grep -v listening "$xd_work/first-calls"
client factor 15
expect_exit_zero

# Every call a client can make, with extreme arguments, answered and survived.
launch open
client every-call
expect_exit_zero

# The end-to-end scenario, each run a mpdemo of its own.
launch_open() { launch open; }
run_scenario launch_open

for streams in "0<&-" "1>&-" "2>&-"; do
  launch "$streams"
  client factor 28156293808444714733245429
  expect_exit_zero
  echo "ok: started with $streams, mpdemo factors and Exit ends it with exit code 0"
done

# A session without DBUS_SESSION_BUS_ADDRESS, where a reader's D-Bus library
# had dbus-launch start the display's bus on demand (dbus-x11): the dialog
# joins that bus, and the reader finds it there. On a display of its own,
# where no other session's accessibility bus is named. Without a machine id
# (a bare root) no D-Bus library autolaunches a bus.
machine=$(cat /var/lib/dbus/machine-id 2>/dev/null || cat /etc/machine-id 2>/dev/null || true)
if [[ -z $machine ]]; then
  echo "not run: a bus started on demand (no machine id here, without which no D-Bus library starts one)"
  exit 0
fi
kill "$xvfb_pid"
start_xvfb
home=$xd_work/autolaunch-home
mkdir -m 700 "$home"
autolaunched=$(env -u DBUS_SESSION_BUS_ADDRESS HOME="$home" \
  dbus-launch --autolaunch="$machine" --sh-syntax --close-stderr |
  sed -n "s/^DBUS_SESSION_BUS_ADDRESS='\(.*\)';\$/\1/p")
[[ -n $autolaunched ]] || { echo "FAIL: dbus-launch started no bus for the display"; exit 1; }
bus_pid=$(sed -n 's/^DBUS_SESSION_BUS_PID=//p' "$home"/.dbus/session-bus/"$machine"-*)
DBUS_SESSION_BUS_ADDRESS=$autolaunched client enable
env -u DBUS_SESSION_BUS_ADDRESS HOME="$home" "${mpdemo[@]}" >"$xd_work/out" 2>&1 &
app_pid=$!
DBUS_SESSION_BUS_ADDRESS=$autolaunched client factor 15
expect_exit_zero
kill "$bus_pid"
echo "ok: on the bus that dbus-launch started for the display, the reader finds the dialog and factors"
