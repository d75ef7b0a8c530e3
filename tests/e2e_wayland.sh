#!/usr/bin/env bash
# The real mpdemo in a Wayland session, under weston: first as a Wayland
# client, where weston's own key bindings maximise it, restore it and make it
# full screen before it factors and ends with exit code 0; then where the
# session also runs XWayland, with the dialog asked to be an X11 client. An AT-SPI client
# reads the dialog's size and drives it, so the test runs inside its own
# D-Bus session, as CTest starts it:
# XDG_RUNTIME_DIR=DIR dbus-run-session -- e2e_wayland.sh PATH_TO_MPDEMO
# It also runs the end-to-end scenario with the dialog a Wayland client.
set -euo pipefail
mpdemo=("$@")  # the program, after the emulator of a cross build
source "$(dirname "$0")/lib/xvfb-dialog.sh"
# weston's seat takes the keys of the virtual display, where its output is.
compositor_key() { xdotool key "$1"; }

start_xvfb
start_weston --xwayland
[[ -n $xwayland_display ]] || { echo "FAIL: weston started no XWayland"; exit 1; }
start_accessibility

# A Wayland-only session: no X display.
env -u DISPLAY "${mpdemo[@]}" >"$xd_work/out" 2>&1 &
app_pid=$!
client width "$(table_field DIALOG 11)"
compositor_key super+shift+m  # maximise
client width 1024
compositor_key super+shift+m  # and back
client width "$(table_field DIALOG 11)"
compositor_key super+shift+f  # full screen
client width 1024
client factor 15
expect_exit_zero
echo "ok: a Wayland client, maximised, restored and full screen, mpdemo factors and Exit ends it with exit code 0"

# At the least the program takes, under the GTK platform theme as a Wayland
# client (the most files it was measured to need) and with the standard
# streams alone open: it opens, factors and ends with exit code 0. The
# figures are the program's own: a sanitizer's build takes more stack.
for limit in "-n 32" "-s 104"; do
  (( ${#mpdemo[@]} == 1 )) || { echo "not run: ulimit $limit (the emulator is bound by it first)"; continue; }
  [[ -z ${MPDEMO_SANITIZE:-} ]] || { echo "not run: ulimit $limit (a $MPDEMO_SANITIZE sanitizer's build needs more)"; continue; }
  (ulimit $limit && only_standard_streams env -u DISPLAY QT_QPA_PLATFORMTHEME=gtk3 "${mpdemo[@]}") \
    >"$xd_work/out" 2>&1 &
  app_pid=$!
  client factor 15
  expect_exit_zero
  echo "ok: at ulimit $limit, the least it takes, mpdemo factors and Exit ends it with exit code 0"
done

# The end-to-end scenario with the dialog a Wayland client; weston's seat
# takes xdotool's keys and gives them to the window it has focused.
launch_wayland() {
  env -u DISPLAY "${mpdemo[@]}" >"$xd_work/out" 2>&1 &
  app_pid=$!
}
run_scenario launch_wayland

# XWayland as well, the dialog asked to be an X11 client (a Wayland session
# makes any Qt program a Wayland client): it opens on XWayland's X server.
DISPLAY=$xwayland_display QT_QPA_PLATFORM=xcb start_dialog "${mpdemo[@]}"
compositor_key super+shift+m
client factor 15
expect_exit_zero
echo "ok: with XWayland there, mpdemo is an X11 client, factors and Exit ends it with exit code 0"
