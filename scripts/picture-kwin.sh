#!/usr/bin/env bash
# Pictures KWin's own frame on the dialog beside a plain Qt dialog, both its
# Wayland clients: KWin on its X11 backend in a virtual X display (its virtual
# backend offers no screenshot), the display pictured with ImageMagick's
# import. Needs the desktop test's packages (Debian 13) and ImageMagick.
# Usage: picture-kwin.sh MPDEMO BARE_DIALOG DESKTOP_FILE PICTURE
set -Eeuo pipefail
mpdemo=$(realpath "$1") bare=$(realpath "$2") desktop_file=$(realpath "$3") picture=$(realpath "$4")
[[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || exec dbus-run-session -- bash "$0" "$@"
source "$(dirname "$0")/../tests/lib/desktops.sh"
new_session kde-picture
export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true
Xvfb -displayfd 3 -screen 0 1760x500x24 -nolisten tcp 3>"$session/display" >"$session/xvfb.log" 2>&1 &
pids+=($!)
wait_showing "$session/xvfb.log" "Xvfb did not start" test -s "$session/display"
screen=:$(cat "$session/display")
cp "$(command -v kwin_wayland)" "$session/kwin_wayland"
"$session/kwin_wayland" --x11-display "$screen" --socket kwin --width 1760 --height 500 \
  --no-lockscreen >"$session/kwin.log" 2>&1 &
pids+=($!)
wait_showing "$session/kwin.log" "KWin did not start" test -S "$XDG_RUNTIME_DIR/kwin"
export WAYLAND_DISPLAY=kwin
env -u DISPLAY QT_QPA_PLATFORM=wayland "$mpdemo" >"$session/mpdemo.out" 2>&1 &
pids+=($!)
env -u DISPLAY QT_QPA_PLATFORM=wayland "$bare" >"$session/bare.out" 2>&1 &
pids+=($!)
both_open() { [[ $(kwin_script "print(workspace.windowList().filter(w => ['$title', '$bare_title'].includes(w.caption)).length)") == 2 ]]; }
wait_for "the windows did not open" both_open
kwin_script "for (const w of workspace.windowList()) {
  const x = w.caption === '$title' ? 20 : 890;
  w.frameGeometry = {x: x, y: 30, width: w.frameGeometry.width, height: w.frameGeometry.height};
}" >/dev/null
sleep 1  # a picture, not a test: the moved frames drawn
DISPLAY=$screen import -window root "$picture"
echo "$picture"
