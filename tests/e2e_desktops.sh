#!/usr/bin/env bash
# The dialog in the desktops people run, beside a plain Qt dialog of the same
# fixed size (bench/bare_dialog.cpp): KWin on its virtual backend and GNOME
# Shell headless, each with mpdemo as a Wayland client and as an X11 client of
# the desktop's XWayland. Each desktop is asked about both windows, as its
# dock and Alt+Tab know them: the frame and client size, the desktop entry it
# matched the window to, and whether its maximise key (KWin's Window Maximize
# shortcut, GNOME's Super+Up) changed either. The dialog's fields and group
# boxes are drawn under the desktop's own style and palette (Breeze through
# KDE's platform theme, GNOME's through the GTK one), and must stand out.
# Usage: e2e_desktops.sh MPDEMO BARE_DIALOG DIALOG_TESTS DESKTOP_FILE
# Each desktop gets its own runtime folder, D-Bus session and system bus; it
# needs no GPU (both render in software) and no logind (neither has a seat).
set -Eeuo pipefail
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND (exit code $?)" >&2' ERR
mpdemo=$(realpath "$1") bare=$(realpath "$2") dialog_tests=$(realpath "$3") desktop_file=$(realpath "$4")
here=$(dirname "$0")
fail() { echo "FAIL: $*"; exit 1; }
title="MPIR and MPFR tests" bare_title="Bare dialog"

missing=
for tool in kwin_wayland gnome-shell Xwayland gdbus dbus-daemon; do
  command -v "$tool" >/dev/null || missing+=" $tool"
done
if [[ -n $missing ]]; then
  echo "not run: no$missing here (kwin-wayland, gnome-shell, xwayland and libglib2.0-bin give them)"
  exit 77
fi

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
start_kwin() {
  cp "$(command -v kwin_wayland)" "$session/kwin_wayland"
  QT_QPA_PLATFORM=offscreen "$session/kwin_wayland" --virtual --xwayland --socket kwin \
    --width 1280 --height 800 --no-lockscreen >"$session/kwin.log" 2>&1 &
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
# maximisable, resizable, whether KWin draws the frame.
kwin_window() {  # TITLE
  kwin_script "for (const w of workspace.windowList()) if (w.caption === '$1')
    print(w.frameGeometry.width, w.frameGeometry.height, w.clientGeometry.width,
          w.clientGeometry.height, w.desktopFileName, w.maximizable, w.resizeable, !w.noBorder);"
}

kwin_maximise() {  # TITLE: as the Window Maximize shortcut (Meta+PgUp) does, on the window
  kwin_script "for (const w of workspace.windowList()) if (w.caption === '$1') workspace.activeWindow = w;" >/dev/null
  gdbus call --session --dest org.kde.kglobalaccel --object-path /component/kwin \
    --method org.kde.kglobalaccel.Component.invokeShortcut "Window Maximize" >/dev/null ||
    fail "KWin has no Window Maximize shortcut to press"
}

# ---- GNOME Shell -------------------------------------------------------------

# GNOME Shell answers Eval only in its unsafe mode, which an extension of the
# test's own turns on.
start_gnome_shell() {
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
  GSETTINGS_BACKEND=keyfile gnome-shell --headless --wayland --virtual-monitor 1280x800 \
    --wayland-display gnome >"$session/gnome-shell.log" 2>&1 &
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
            w.can_maximize(), w.resizeable].join(' '); })()"
}

# GNOME Shell headless has no seat and takes no key presses (a virtual
# keyboard's reach no window), so its maximise key (Super+Up) is pressed
# where there is no such GNOME: its handler maximises a window only where
# GNOME says it can be, which the rows check of each window instead.
gnome_maximise() { :; }

# ---- the rows ---------------------------------------------------------------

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

start_both() {  # MODE: wayland or x11
  as_client "$1" "$mpdemo" >"$session/mpdemo-$1.out" 2>&1 &
  mpdemo_pid=$!
  pids+=($!)
  as_client "$1" "$bare" >"$session/bare-$1.out" 2>&1 &
  bare_pid=$!
  pids+=($!)
}

stop_both() {  # DESKTOP: until the desktop has let both windows go
  kill "$mpdemo_pid" "$bare_pid" 2>/dev/null || true
  wait "$mpdemo_pid" "$bare_pid" 2>/dev/null || true
  wait_for "$1: the dialog's window outlived it" gone "$1" "$title"
  wait_for "$1: the plain dialog's window outlived it" gone "$1" "$bare_title"
}
gone() { ! shows "$@"; }  # DESKTOP TITLE

shows() { [[ -n $("${1}_window" "$2") ]]; }  # DESKTOP TITLE

# The maximise key itself, on a window that may be maximised (GTK's, which
# nobody here wrote): it grows, so the key reaches the desktop. Where the key
# cannot be pressed (GNOME headless), the desktop says the window can be
# maximised and resized, as it says the dialog cannot.
check_the_key() {  # DESKTOP MODE
  local desktop=$1 mode=$2 before pid resizable="Resizable ($2)"
  as_client "$mode" /usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
import sys; window = Gtk.Window(title=sys.argv[1]); window.set_default_size(400, 300)
window.connect("destroy", Gtk.main_quit); window.show(); Gtk.main()' "$resizable" >"$session/gtk-$mode.out" 2>&1 &
  pid=$!
  pids+=($!)
  wait_showing "$session/gtk-$mode.out" "$desktop ($mode): the GTK window did not open" \
    shows "$desktop" "$resizable"
  before=$("${desktop}_window" "$resizable")
  if [[ $desktop == gnome ]]; then
    read -r -a window <<<"$before"
    [[ ${window[*]:5:2} == "true true" ]] || fail "$desktop ($mode): the GTK window is not maximisable and resizable: $before"
    echo "ok: $desktop ($mode): GNOME says a resizable GTK window can be maximised and resized"
  else
    "${desktop}_maximise" "$resizable"
    wait_for "$desktop ($mode): the maximise key did not maximise a GTK window ($before)" \
      grown "$desktop" "$resizable" "${before%% *}"
    echo "ok: $desktop ($mode): the maximise key maximises a resizable GTK window (${before%% *} to $(grown "$desktop" "$resizable" "${before%% *}"))"
  fi
  kill "$pid" 2>/dev/null || true
  wait_for "$desktop ($mode): the GTK window outlived its program" gone "$desktop" "$resizable"
}

grown() {  # DESKTOP TITLE WIDTH: the window's width now, if it is wider
  local now
  now=$("${1}_window" "$2") && now=${now%% *}
  [[ -n $now && $now -gt $3 ]] && echo "$now"
}

# Both windows as the desktop knows them, then the maximise key on each: the
# dialog's window is as the plain one's (the same client size and frame) and
# matched to mpdemo.desktop, neither can be maximised or resized, and the key
# changes neither.
check_desktop() {  # DESKTOP MODE
  local desktop=$1 mode=$2 shown bare_shown after
  start_both "$mode"
  wait_showing "$session/mpdemo-$mode.out" "$desktop ($mode): the dialog did not open" \
    shows "$desktop" "$title"
  wait_for "$desktop ($mode): the plain dialog did not open" shows "$desktop" "$bare_title"
  shown=$("${desktop}_window" "$title")
  bare_shown=$("${desktop}_window" "$bare_title")
  read -r -a dialog <<<"$shown"
  read -r -a plain <<<"$bare_shown"
  [[ ${dialog[*]:0:4} == "${plain[*]:0:4}" ]] ||
    fail "$desktop ($mode): the dialog's window is ${dialog[*]:0:4}, the plain dialog's ${plain[*]:0:4}"
  [[ ${dialog[4]} == mpdemo* ]] || fail "$desktop ($mode): the window is matched to ${dialog[4]}, not mpdemo.desktop"
  [[ ${dialog[*]:5:2} == "false false" ]] ||
    fail "$desktop ($mode): maximisable and resizable: ${dialog[*]:5:2}"
  echo "ok: $desktop ($mode): the dialog's window (${dialog[*]:0:4}) is the plain dialog's, matched to ${dialog[4]}, neither maximisable nor resizable"
  "${desktop}_maximise" "$title"
  "${desktop}_maximise" "$bare_title"
  # The key is handled by the time a later call is answered; a window that
  # changed would have done so by then as well.
  "${desktop}_window" "$bare_title" >/dev/null
  after=$("${desktop}_window" "$title")
  [[ $after == "$shown" ]] || fail "$desktop ($mode): after the maximise key the dialog is $after, not $shown"
  [[ $("${desktop}_window" "$bare_title") == "$bare_shown" ]] || fail "$desktop ($mode): the plain dialog changed"
  kill -0 "$mpdemo_pid" || fail "$desktop ($mode): the dialog ended at the maximise key"
  echo "ok: $desktop ($mode): the maximise key leaves the dialog as it was"
  stop_both "$desktop"
}

# The fields and group boxes under the desktop's style and palette.
check_outlines() {  # DESKTOP THEME
  local out
  out=$(env -u DISPLAY QT_QPA_PLATFORM=wayland QT_QPA_PLATFORMTHEME="$2" "$dialog_tests" \
    --gtest_filter=Dialog.EveryFieldAndGroupStandsOutAsTheDesktopDrawsThem 2>&1) ||
    fail "$1: under its style and palette: $(grep -A6 Failure <<<"$out" | head -n 20)"
  grep -q '^\[  PASSED  \] 1 test' <<<"$out" || fail "$1: the outline test did not run: $(tail -n 3 <<<"$out")"
  echo "ok: $1: every field and group box stands out under the desktop's style and palette"
}

# Each desktop in a D-Bus session of its own, this script again inside it.
if [[ ${MPDEMO_DESKTOP:-} == kde ]]; then
  new_session kde
  export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true
  start_kwin
  for mode in wayland x11; do
    check_the_key kwin "$mode"
    check_desktop kwin "$mode"
  done
  check_outlines KDE kde
  exit
fi
if [[ ${MPDEMO_DESKTOP:-} == gnome ]]; then
  new_session gnome
  start_gnome_shell
  for mode in wayland x11; do
    check_the_key gnome "$mode"
    check_desktop gnome "$mode"
  done
  check_outlines GNOME gtk3
  exit
fi
echo "note: the desktops run without a GPU (in software) and without logind (no seat); GNOME Shell headless then takes no key presses"
code=0
for desktop in kde gnome; do
  MPDEMO_DESKTOP=$desktop dbus-run-session -- bash "$0" "$@" || code=1
done
exit "$code"
