# The desktops people run, without a screen, for the desktop test and the
# scale measurement: KWin on its virtual backend and GNOME Shell headless or
# nested in a virtual X display (where it takes xdotool's keys), each in a
# session of its own (runtime folder, home, system bus), asked about a window
# by its title; and the programs started as their Wayland or X11 clients.
# Sourced after set -Eeuo pipefail, with $desktop_file and $mpdemo set.
fail() { echo "FAIL: $*"; exit 1; }
title="MPIR and MPFR tests" bare_title="Bare dialog"

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [[ -n ${MPDEMO_KEEP:-} ]] || rm -rf "$work"
}
trap cleanup EXIT

# A desktop's own folders: its runtime folder, a home with its settings, the
# program's desktop entry where the desktop looks for applications.
new_session() {  # NAME
  session=$work/$1
  mkdir -p -m 700 "$session/runtime"
  mkdir -p "$session/home/.config" "$session/data/applications"
  cp "$desktop_file" "$session/data/applications/"
  # A desktop takes an entry whose program is on its PATH.
  PATH=$(dirname "$mpdemo"):$PATH
  export XDG_RUNTIME_DIR=$session/runtime HOME=$session/home XDG_CONFIG_HOME=$session/home/.config
  export XDG_DATA_DIRS=$session/data:/usr/local/share:/usr/share
  # A system bus of the session's own: both desktops ask it for what a
  # machine without logind, accounts or polkit does not have, and go on.
  dbus-daemon --session --address="unix:path=$session/system_bus" --fork --print-pid >"$session/system_bus.pid"
  pids+=("$(cat "$session/system_bus.pid")")
  export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$session/system_bus
  # X11 clients of the desktop's XWayland connect through /tmp/.X11-unix.
  mkdir -p /tmp/.X11-unix 2>/dev/null && chmod 1777 /tmp/.X11-unix 2>/dev/null || true
}

wait_for() {  # WHAT COMMAND...: until COMMAND succeeds; a guard against a hang, not a bound
  local what=$1
  shift
  for _ in $(seq 600); do "$@" && return 0; sleep 0.1; done
  fail "$what"
}
wait_showing() {  # LOG WHAT COMMAND...: as wait_for, and the end of LOG if it fails
  local log=$1
  shift
  (wait_for "$@") || { tail -n 5 "$log" | sed 's/^/  /'; exit 1; }
}

# ---- KWin --------------------------------------------------------------------

# KWin's file capability (to raise its own limits) cannot be taken in a
# container or chroot, where the kernel then refuses to run it: a copy has none.
start_kwin() {  # [WIDTH HEIGHT]: its output's pixels
  cp "$(command -v kwin_wayland)" "$session/kwin_wayland"
  QT_QPA_PLATFORM=offscreen "$session/kwin_wayland" --virtual --xwayland --socket kwin \
    --width "${1:-1280}" --height "${2:-800}" --no-lockscreen >"$session/kwin.log" 2>&1 &
  kwin_pid=$!
  pids+=($!)
  wait_showing "$session/kwin.log" "KWin did not start" test -S "$XDG_RUNTIME_DIR/kwin"
  export WAYLAND_DISPLAY=kwin
  # KWin listens on an X display of its own and starts XWayland on demand.
  wait_for "KWin listens on no X display" listens_on_x "$kwin_pid"
  x11_display=$(x_display_of "$kwin_pid")
}

# The X display that a process listens on: the one of /tmp/.X11-unix whose
# socket is among its open files (other tests start X servers meanwhile).
x_display_of() {  # PID
  local inodes
  inodes=$(find "/proc/$1/fd" -lname 'socket:*' -printf '%l\n' 2>/dev/null | tr -dc '0-9\n')
  awk -v inodes="$inodes" 'BEGIN { n = split(inodes, list, "\n"); for (i = 1; i <= n; i++) mine[list[i]] = 1 }
    $8 ~ /^@?\/tmp\/.X11-unix\/X[0-9]+$/ && mine[$7] { sub(/.*X/, "", $8); print ":" $8; exit }' /proc/net/unix
}

listens_on_x() { [[ -n $(x_display_of "$1") ]]; }  # PID

# Runs a KWin script and prints what it printed (its lines after a marker);
# its last line says it ran to its end.
kwin_script() {  # JAVASCRIPT
  local script=$session/script-$RANDOM.js marker=MPDEMO-$RANDOM id
  printf '%s\nprint("ended");\n' "$1" | sed "s/print(/print(\"$marker\", /g" >"$script"
  id=$(gdbus call --session --dest org.kde.KWin --object-path /Scripting \
    --method org.kde.kwin.Scripting.loadScript "$script" "$marker" | grep -o '[0-9]\+' | head -n1)
  gdbus call --session --dest org.kde.KWin --object-path "/Scripting/Script$id" \
    --method org.kde.kwin.Script.run >/dev/null
  wait_for "KWin did not run a script to its end" grep -q "$marker ended" "$session/kwin.log"
  sed -n "/$marker ended/d; s/.*$marker //p" "$session/kwin.log"
  gdbus call --session --dest org.kde.KWin --object-path /Scripting \
    --method org.kde.kwin.Scripting.unloadScript "$marker" >/dev/null
}

# TITLE: frame width, height, client width, height, desktop entry,
# maximisable, resizable, whether KWin draws the frame, the frame's place.
kwin_window() {  # TITLE
  kwin_script "for (const w of workspace.windowList()) if (w.caption === '$1')
    print(w.frameGeometry.width, w.frameGeometry.height, w.clientGeometry.width,
          w.clientGeometry.height, w.desktopFileName, w.maximizable, w.resizeable, !w.noBorder,
          w.frameGeometry.x, w.frameGeometry.y);"
}

kwin_maximise() {  # TITLE: as the Window Maximize shortcut (Meta+PgUp) does, on the window
  kwin_script "for (const w of workspace.windowList()) if (w.caption === '$1') workspace.activeWindow = w;" >/dev/null
  gdbus call --session --dest org.kde.kglobalaccel --object-path /component/kwin \
    --method org.kde.kglobalaccel.Component.invokeShortcut "Window Maximize" >/dev/null ||
    fail "KWin has no Window Maximize shortcut to press"
}

# ---- GNOME Shell -------------------------------------------------------------

# A virtual X display for GNOME Shell to run nested in: headless, it has no
# seat and takes no key presses; nested, it takes the keys of its window.
start_gnome_host_display() {
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$session/host_display" \
    >"$session/xvfb.log" 2>&1 &
  pids+=($!)
  wait_showing "$session/xvfb.log" "Xvfb did not start" test -s "$session/host_display"
  gnome_host_display=:$(cat "$session/host_display")
}

# GNOME Shell answers Eval only in its unsafe mode, which an extension of the
# test's own turns on. Headless, or nested after start_gnome_host_display.
start_gnome_shell() {  # [SETTINGS [MONITOR]]: more keyfile settings, the monitor's pixels
  local extension=$HOME/.local/share/gnome-shell/extensions/unsafe@mpdemo
  mkdir -p "$extension" "$XDG_CONFIG_HOME/glib-2.0/settings"
  cat >"$extension/metadata.json" <<'EOF'
{"uuid": "unsafe@mpdemo", "name": "Unsafe mode", "description": "The desktop test's Eval", "shell-version": ["48"]}
EOF
  cat >"$extension/extension.js" <<'EOF'
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';
export default class UnsafeMode extends Extension {
    enable() { global.context.unsafe_mode = true; }
    disable() { global.context.unsafe_mode = false; }
}
EOF
  cat >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<'EOF'
[org/gnome/shell]
enabled-extensions=['unsafe@mpdemo']
EOF
  echo "${1:-}" >>"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
  if [[ -n ${gnome_host_display:-} ]]; then
    DISPLAY=$gnome_host_display MUTTER_DEBUG_DUMMY_MODE_SPECS=${2:-1280x800} GSETTINGS_BACKEND=keyfile \
      gnome-shell --nested --wayland --wayland-display gnome >"$session/gnome-shell.log" 2>&1 &
  else
    GSETTINGS_BACKEND=keyfile gnome-shell --headless --wayland --virtual-monitor "${2:-1280x800}" \
      --wayland-display gnome >"$session/gnome-shell.log" 2>&1 &
  fi
  pids+=($!)
  wait_showing "$session/gnome-shell.log" "GNOME Shell did not start" test -S "$XDG_RUNTIME_DIR/gnome"
  export WAYLAND_DISPLAY=gnome XDG_CURRENT_DESKTOP=GNOME
  wait_for "GNOME Shell answers no Eval" gnome_answers
  x11_display=$(grep -o -E 'Using public X11 display :[0-9]+' "$session/gnome-shell.log" | grep -o ':[0-9]*')
  # Its XWayland takes the clients that show the cookie it wrote there.
  x11_authority=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n1)
}

gnome_answers() { [[ $(gnome_eval 'global.context.unsafe_mode') == true ]]; }

gnome_eval() {  # JAVASCRIPT: its value, as a string
  local reply
  reply=$(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.gnome.Shell.Eval "$1" 2>/dev/null) || return 0
  [[ $reply == "(true, "* ]] || return 0
  sed -E "s/^\(true, '(.*)'\)$/\1/; s/^\"(.*)\"$/\1/" <<<"$reply"
}

gnome_find() {  # TITLE: a JavaScript expression for its window
  echo "global.get_window_actors().map(a => a.meta_window).find(w => w.get_title() === '$1')"
}

# TITLE: frame width, height, buffer width, height (the frame and its
# shadow), desktop entry, maximisable, resizable.
gnome_window() {  # TITLE
  gnome_eval "(() => { const w = $(gnome_find "$1"); if (!w) return '';
    const f = w.get_frame_rect(), b = w.get_buffer_rect();
    const app = imports.gi.Shell.WindowTracker.get_default().get_window_app(w);
    return [f.width, f.height, b.width, b.height, app ? app.get_id() : 'none',
            w.can_maximize(), w.resizeable, f.x, f.y].join(' '); })()"
}

# Nested GNOME Shell takes the keys once a click has reached it: the click
# is on the window's title bar, which a single click only focuses.
gnome_focus() {  # TITLE
  local bar
  bar=$(gnome_eval "(() => { const w = $(gnome_find "$1"), f = w.get_frame_rect();
    w.activate(global.get_current_time()); return [f.x + f.width / 2, f.y + 8].join(' '); })()")
  [[ -n $bar ]] || fail "GNOME Shell has no window $1 to focus"
  # shellcheck disable=SC2086  # the two coordinates
  DISPLAY=$gnome_host_display xdotool mousemove $bar click 1
}

gnome_maximise() {  # TITLE: Super+Up on the nested GNOME Shell's window, the window focused
  gnome_focus "$1"
  DISPLAY=$gnome_host_display xdotool key super+Up
}

x11_authority=
# Run in the background, it becomes the program, whose process id $! is then.
as_client() {  # MODE COMMAND...: a Wayland client, or an X11 client of the desktop's XWayland
  local mode=$1
  shift
  if [[ $mode == x11 ]]; then
    exec env DISPLAY="$x11_display" ${x11_authority:+XAUTHORITY="$x11_authority"} QT_QPA_PLATFORM=xcb GDK_BACKEND=x11 "$@"
  else
    exec env -u DISPLAY QT_QPA_PLATFORM=wayland GDK_BACKEND=wayland "$@"
  fi
}


shows() { [[ -n $("${1}_window" "$2") ]]; }  # DESKTOP TITLE
gone() { ! shows "$@"; }  # DESKTOP TITLE
