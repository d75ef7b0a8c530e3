#!/usr/bin/env bash
# Measures the dialog in KWin and GNOME Shell (headless, as the desktop test
# runs them) at scales 1, 1.25 and 2, as a Wayland client and as an X11
# client of the desktop's XWayland: the window's frame and client size and
# place in the desktop's logical pixels, and the size in pixels that the
# program drew (a Wayland client's buffer, an X11 window's own size), which is
# the logical size times the scale where the window is sharp. A table a row
# each, for docs/platforms.md. Needs the desktop test's packages (Debian 13),
# x11-utils and libkscreen-bin.
# Usage: measure-desktops.sh MPDEMO DESKTOP_FILE
set -Eeuo pipefail
mpdemo=$(realpath "$1") desktop_file=$(realpath "$2")
source "$(dirname "$0")/../tests/lib/desktops.sh"
title="MPIR and MPFR tests"

# The pixels the program drew its window in: a Wayland client's largest
# shared-memory buffer, an X11 window's size on its X server.
drawn_size() {  # MODE LOG
  if [[ $1 == wayland ]]; then
    sed -n -E 's/.*wl_shm_pool[#@][0-9]+\.create_buffer\([^,]+, [0-9]+, ([0-9]+), ([0-9]+),.*/\1 \2/p' "$2" |
      sort -n -k1,1 | tail -n1
  else
    env DISPLAY="$x11_display" ${x11_authority:+XAUTHORITY="$x11_authority"} xwininfo -name "$title" |
      awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }'
  fi
}

measure() {  # DESKTOP SCALE
  local desktop=$1 scale=$2 mode shown
  for mode in wayland x11; do
    as_client "$mode" env WAYLAND_DEBUG=1 "$mpdemo" >"$session/$mode.out" 2>&1 &
    local pid=$!
    pids+=($!)
    wait_showing "$session/$mode.out" "$desktop ($mode): the dialog did not open" shows "$desktop" "$title"
    sleep 1  # a measurement, not a test: the first frames drawn
    shown=$("${desktop}_window" "$title")
    read -r -a window <<<"$shown"
    printf '| %s | %s | %s | %sx%s | %sx%s | %s,%s | %s |\n' "$desktop" "$scale" "$mode" \
      "${window[0]}" "${window[1]}" "${window[2]}" "${window[3]}" "${window[-2]}" "${window[-1]}" \
      "$(drawn_size "$mode" "$session/$mode.out" | tr ' ' x)"
    kill "$pid"
    wait_for "the dialog's window outlived it" gone "$desktop" "$title"
  done
}

if [[ ${MPDEMO_DESKTOP:-} == kde ]]; then
  new_session "kde-$MPDEMO_SCALE"
  export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true
  start_kwin 2560 1600
  # KWin's virtual backend takes its scale as KDE's display settings set it.
  output=$(QT_QPA_PLATFORM=wayland kscreen-doctor -o | sed 's/\x1b\[[0-9;]*m//g' | awk '/^Output:/ { print $3; exit }')
  QT_QPA_PLATFORM=wayland kscreen-doctor "output.$output.scale.$MPDEMO_SCALE" >/dev/null
  measure kwin "$MPDEMO_SCALE"
  exit
fi
if [[ ${MPDEMO_DESKTOP:-} == gnome ]]; then
  new_session "gnome-$MPDEMO_SCALE"
  # Fractional scales as GNOME's Settings turn them on.
  start_gnome_shell "[org/gnome/mutter]
experimental-features=['scale-monitor-framebuffer', 'xwayland-native-scaling']" 2560x1600
  gdctl set --logical-monitor --primary --monitor Meta-0 --scale "$MPDEMO_SCALE" >/dev/null
  measure gnome "$MPDEMO_SCALE"
  exit
fi
echo "| desktop | scale | client | frame | client area (or buffer) | place | drawn in |"
echo "|---|---|---|---|---|---|---|"
for desktop in kde gnome; do
  for scale in 1 1.25 2; do
    MPDEMO_DESKTOP=$desktop MPDEMO_SCALE=$scale dbus-run-session -- bash "$0" "$@" 2>/dev/null
  done
done
