#!/usr/bin/env bash
# The dialog in the desktops people run, beside a plain Qt dialog of the same
# fixed size (bench/bare_dialog.cpp): KWin on its virtual backend and GNOME
# Shell headless, each with mpdemo as a Wayland client and as an X11 client of
# the desktop's XWayland (GNOME Shell nested in a virtual X display, whose
# keys xdotool presses). Each desktop is asked about both windows, as its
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
missing=
for tool in kwin_wayland gnome-shell Xwayland Xvfb xdotool gdbus dbus-daemon; do
  command -v "$tool" >/dev/null || missing+=" $tool"
done
if [[ -n $missing ]]; then
  echo "not run: no$missing here (kwin-wayland, gnome-shell, xwayland, xvfb, xdotool and libglib2.0-bin give them)"
  exit 77
fi

source "$here/lib/desktops.sh"

# ---- the rows ---------------------------------------------------------------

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


# The maximise key itself, on a window that may be maximised (GTK's, which
# nobody here wrote): it grows, so the key reaches the desktop.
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
  # A key that GNOME Shell nested took before its focus had settled, on a
  # busy machine, is pressed again: the key only maximises.
  local attempt
  for attempt in 1 2 3 4 5; do
    "${desktop}_maximise" "$resizable"
    for _ in $(seq 20); do grown "$desktop" "$resizable" "${before%% *}" >/dev/null && break 2; sleep 0.1; done
  done
  grown "$desktop" "$resizable" "${before%% *}" >/dev/null ||
    fail "$desktop ($mode): the maximise key did not maximise a GTK window ($before), pressed 5 times"
  echo "ok: $desktop ($mode): the maximise key maximises a resizable GTK window (${before%% *} to $(grown "$desktop" "$resizable" "${before%% *}"))"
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

# Started as the desktop's session starts a program (its Wayland display and
# its XWayland's both there, XDG_SESSION_TYPE=wayland), the dialog is a
# Wayland client, as the plain Qt dialog is.
check_the_default() {  # DESKTOP
  local program name
  for program in "$mpdemo" "$bare"; do
    name=$(basename "$program")
    env -u QT_QPA_PLATFORM DISPLAY="$x11_display" ${x11_authority:+XAUTHORITY="$x11_authority"} \
      XDG_SESSION_TYPE=wayland WAYLAND_DEBUG=1 "$program" >"$session/$name-default.out" 2>&1 &
    local pid=$!
    pids+=($!)
    wait_showing "$session/$name-default.out" "$1: $name did not open" \
      grep -q 'xdg_toplevel.*set_title' "$session/$name-default.out"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
  done
  echo "ok: $1: started as its session starts programs, the dialog is a Wayland client, as the plain Qt dialog is"
}

# Orca 48, the screen reader GNOME ships, with speech logged and not spoken,
# reads the dialog as a Wayland client: its name as it opens, and the next
# control as Tab moves the focus. It needs the session's X display (XWayland)
# for its keyboard map.
check_orca() {
  local log=$session/orca.log said
  mkdir "$session/orca-settings"
  printf '%s\n' 'import orca.settings' 'orca.settings.speechFactoryModules = []' \
    'orca.settings.speechServerFactory = None' >"$session/orca-settings/orca-customizations.py"
  env DISPLAY="$x11_display" ${x11_authority:+XAUTHORITY="$x11_authority"} setsid script --quiet --flush \
    --return --command "orca --disable braille --user-prefs '$session/orca-settings' --debug-file /dev/tty" \
    "$log" </dev/null >"$session/orca.out" 2>&1 &
  pids+=($!)
  wait_showing "$log" "Orca did not start" grep -q "ORCA: Starting Atspi main event loop" "$log"
  as_client wayland "$mpdemo" >"$session/mpdemo-orca.out" 2>&1 &
  local pid=$!
  pids+=($!)
  wait_showing "$session/mpdemo-orca.out" "gnome: the dialog did not open for Orca" shows gnome "$title"
  gnome_focus "$title"
  wait_showing "$log" "gnome: Orca did not say the dialog" orca_said_line "$title dialog"
  DISPLAY=$gnome_host_display xdotool key Tab
  wait_showing "$log" "gnome: Orca said no new focus as Tab moved it" orca_said_after tab "*: text.|*button."
  said=$(orca_said_after tab "*: text.|*button.")
  echo "ok: gnome: Orca 48 says the dialog (\"$title dialog\") and, as Tab moves the focus, \"$said\""
  kill "$pid"
}
orca_lines() { tr -d '\r' <"$session/orca.log" | sed -n "s/^.* - SPEECH OUTPUT: '\(.*\)' *{.*}$/\1/p"; }
orca_said_line() { orca_lines | grep -q -x -F "$1"; }
orca_said_after() {  # LINE PATTERNS: the first line after LINE that matches one of PATTERNS ('|')
  local line seen=
  while IFS= read -r line; do
    [[ -z $seen ]] && { [[ $line == "$1"* ]] && seen=1; continue; }
    local pattern
    IFS='|' read -r -a patterns <<<"$2"
    for pattern in "${patterns[@]}"; do
      # shellcheck disable=SC2053  # a pattern
      [[ $line == $pattern ]] && { echo "$line"; return 0; }
    done
  done < <(orca_lines)
  return 1
}

# The fields and group boxes under the desktop's style and palette; in KDE,
# under Breeze light and dark as well.
check_outlines() {  # DESKTOP THEME TESTS
  local out
  out=$(env -u DISPLAY QT_QPA_PLATFORM=wayland QT_QPA_PLATFORMTHEME="$2" "$dialog_tests" \
    --gtest_filter="$3" 2>&1) ||
    fail "$1: under its style and palette: $(grep -A6 Failure <<<"$out" | head -n 20)"
  local count
  count=$(tr ':' '\n' <<<"$3" | grep -c .)
  grep -q "^\[  PASSED  \] $count tests\?\.$" <<<"$out" ||
    fail "$1: the outline tests did not all run: $(tail -n 3 <<<"$out")"
  echo "ok: $1: every field and group box stands out under the desktop's style and palette (outline tests run: $count)"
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
  check_the_default kwin
  check_outlines KDE kde Dialog.EveryFieldAndGroupStandsOutAsTheDesktopDrawsThem:Dialog.OnKdeEveryFrameStandsOutUnderBreeze
  exit
fi
if [[ ${MPDEMO_DESKTOP:-} == gnome ]]; then
  new_session gnome
  start_gnome_host_display
  start_gnome_shell
  for mode in wayland x11; do
    check_the_key gnome "$mode"
    check_desktop gnome "$mode"
  done
  check_the_default gnome
  check_orca
  check_outlines GNOME gtk3 Dialog.EveryFieldAndGroupStandsOutAsTheDesktopDrawsThem
  exit
fi
echo "note: the desktops run without a GPU (in software) and without logind (no seat): GNOME Shell nested in a virtual X display"
code=0
for desktop in kde gnome; do
  MPDEMO_DESKTOP=$desktop dbus-run-session -- bash "$0" "$@" || code=1
done
exit "$code"
