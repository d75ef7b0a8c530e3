#!/usr/bin/env bash
# The real mpdemo under a virtual X display: it opens its dialog with the
# program's icon and a frame that cannot be resized, minimised or maximised,
# ignores Qt's own options, and "Exit" ends it with exit code 0, also while a
# factor worker still runs. Without a usable display it says so in one line
# and exits with 1; when the display goes away under running workers, it
# ends without a memory error (this test runs in the sanitizer build too).
# Without a session bus it starts no dbus-launch.
# Under openbox, its whole frame is centred on the screen; under openbox and
# fluxbox the frame offers what the hints allow, as far as each honours them.
# Usage: e2e_mpdemo.sh [EMULATOR...] PATH_TO_MPDEMO
set -euo pipefail
mpdemo=("$@")  # the program, after the emulator of a cross build
source "$(dirname "$0")/lib/xvfb-dialog.sh"
fail() { echo "FAIL: $*"; cat "$xd_work/out" 2>/dev/null; exit 1; }

start_xvfb

start_dialog "${mpdemo[@]}"
click IDC_EXIT
expect_exit_zero
echo "ok: Exit ends the dialog with exit code 0"

# A number whose search outlasts any test: the program ends only if Exit
# leaves its worker behind.
hopeless=300000000000000001940000000000000002091
type_number() {  # TEXT
  click IDC_NUMBER
  xdotool key --window "$window" ctrl+a
  xdotool type --window "$window" "$1"
}

start_dialog "${mpdemo[@]}"
type_number $hopeless
threads=$(thread_count)
click IDC_FACTOR
wait_for_threads "$threads" 1
click IDC_EXIT
expect_exit_zero
echo "ok: Exit while a factor worker runs ends at once with exit code 0"

# With the box of a factor search open ("Number is prime"), Exit ends the
# program at once, box and all, as on Windows, where the box belongs to the
# worker's thread.
start_dialog "${mpdemo[@]}"
type_number 97
click IDC_FACTOR
[[ -n $(visible_window '^Error$') ]] || fail "no box for the prime 97"
click IDC_EXIT
expect_exit_zero
echo "ok: Exit with the prime's box open ends the program with exit code 0"

# The window as a window manager sees it.
start_dialog "${mpdemo[@]}"
hints=$(xprop -id "$window" WM_NORMAL_HINTS _MOTIF_WM_HINTS _NET_WM_ICON)
size="$(table_field DIALOG 11) by $(table_field DIALOG 12)"  # its client area in pixels
grep -q "program specified minimum size: $size" <<<"$hints" || fail "minimum size: $hints"
grep -q "program specified maximum size: $size" <<<"$hints" || fail "maximum size: $hints"
motif=$(sed -n -E 's/^_MOTIF_WM_HINTS.* = (0x[0-9a-f]+), (0x[0-9a-f]+),.*/\1 \2/p' <<<"$hints")
read -r flags functions <<<"$motif"
(( flags & 1 )) || fail "no Motif function hints: $motif"
(( functions & 0x20 )) || fail "no close function: $motif"
(( (functions & 0x18) == 0 )) || fail "a minimise or maximise function: $motif"
grep -q "Icon (16 x 16)" <<<"$hints" && grep -q "Icon (48 x 48)" <<<"$hints" ||
  fail "_NET_WM_ICON lacks the icon group's images"
click IDC_EXIT
expect_exit_zero
echo "ok: fixed size, only a close box, the program's icon"

# Qt's options are not the program's: given -platform offscreen, the window
# still opens on this display (and -reverse mirrors nothing).
start_dialog "${mpdemo[@]}" -platform offscreen -reverse
click IDC_EXIT
expect_exit_zero
echo "ok: -platform offscreen -reverse are ignored"

# Without a session bus, no program is started to make one: a dbus-launch
# first on PATH would leave a mark. An empty address is none, as for the
# D-Bus library; a bus in XDG_RUNTIME_DIR counts only as the user's socket.
mkdir "$xd_work/bin"
printf '#!/bin/sh\ntouch "%s"\nexit 1\n' "$xd_work/dbus-launch-ran" >"$xd_work/bin/dbus-launch"
chmod +x "$xd_work/bin/dbus-launch"
make_socket() { /usr/bin/python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$1"; }
for bus in none empty-address file directory others-socket; do
  runtime=$xd_work/runtime-$bus
  mkdir -m 700 "$runtime"
  address=(-u DBUS_SESSION_BUS_ADDRESS)
  case $bus in
    empty-address) address=(DBUS_SESSION_BUS_ADDRESS=) ;;
    file) touch "$runtime/bus" ;;
    directory) mkdir "$runtime/bus" ;;
    others-socket)
      if [[ $(id -u) -ne 0 ]]; then
        echo "not run: $bus (only root can give a socket to another user)"
        continue
      fi
      make_socket "$runtime/bus"
      chown 65534 "$runtime/bus" ;;
  esac
  start_dialog env "${address[@]}" PATH="$xd_work/bin:$PATH" XDG_RUNTIME_DIR="$runtime" "${mpdemo[@]}"
  click IDC_EXIT
  expect_exit_zero
  [[ ! -e $xd_work/dbus-launch-ran ]] || fail "$bus: dbus-launch was started for a session bus"
done
echo "ok: without a session bus of the user's, nothing is started to make one"

# No usable display: one line, exit code 1, at once. A screen that the live
# server lacks, or a negative one (as the X library reads the number), too.
for setting in "DISPLAY=:$(( ${DISPLAY#:} + 37 ))" "DISPLAY=not-a-display" \
               "DISPLAY= WAYLAND_DISPLAY=no-such-compositor" "DISPLAY=$DISPLAY.1" \
               "DISPLAY=$DISPLAY.-1" "DISPLAY=$DISPLAY.-2147483648" "DISPLAY=$DISPLAY.4294967295" \
               "DISPLAY=localhost$DISPLAY.-2 QT_QPA_PLATFORM=xcb" "DISPLAY=127.0.0.1$DISPLAY.-1" \
               "DISPLAY=$DISPLAY.-1 QT_QPA_PLATFORM=XCB" "DISPLAY=$DISPLAY.-1 QT_QPA_PLATFORM=Xcb" \
               "DISPLAY=$DISPLAY.-1 QT_QPA_PLATFORM=wayland;xcb:nomitshm"; do
  code=0
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$xd_work" $setting \
    timeout 20 "${mpdemo[@]}" >"$xd_work/out" 2>&1 || code=$?
  [[ $code -eq 1 ]] || fail "$setting: exit code $code"
  last=$(tail -n 1 "$xd_work/out")
  [[ $last == "mpdemo: cannot open the display ("*"); mpdemo-cli runs the same jobs in a terminal." ]] ||
    fail "$setting: $last"
  [[ $(wc -l <"$xd_work/out") -eq 1 ]] || fail "$setting: more than one line"
done
echo "ok: no usable display gives one line and exit code 1"

# The reason names the variable to mend, in the C locale that env -i, su or
# ssh give as in UTF-8: unset, empty, or naming no server.
no_server=":$(( ${DISPLAY#:} + 41 ))"
reasons=("|neither DISPLAY nor WAYLAND_DISPLAY is set"
         "DISPLAY=|DISPLAY is empty and WAYLAND_DISPLAY is not set"
         "DISPLAY= WAYLAND_DISPLAY=|DISPLAY is empty and WAYLAND_DISPLAY is empty"
         "DISPLAY=$no_server|no X server answers at DISPLAY \"$no_server\""
         "WAYLAND_DISPLAY=no-such-compositor XDG_RUNTIME_DIR=$xd_work|no Wayland compositor answers at WAYLAND_DISPLAY \"no-such-compositor\""
         "WAYLAND_DISPLAY=no-such-compositor|XDG_RUNTIME_DIR, where WAYLAND_DISPLAY \"no-such-compositor\" is looked for, is not set")
for locale in C C.UTF-8; do
  for row in "${reasons[@]}"; do
    setting=${row%%|*} reason=${row#*|}
    code=0
    # shellcheck disable=SC2086  # the setting's words are variables
    env -i PATH="$PATH" LANG=$locale $setting timeout 20 "${mpdemo[@]}" >"$xd_work/out" 2>&1 || code=$?
    [[ $code -eq 1 && $(<"$xd_work/out") == "mpdemo: cannot open the display ($reason); mpdemo-cli runs the same jobs in a terminal." ]] ||
      fail "LANG=$locale $setting: exit code $code, said: $(head -c 300 "$xd_work/out")"
  done
done
echo "ok: a missing display's reason names the variable to mend, in the C locale and in UTF-8"

# A platform with no screen at all (a frame buffer that no machine has): one
# line and exit code 1, not Qt's abort.
code=0
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=linuxfb:fb=/nonexistent/fb0 XDG_RUNTIME_DIR="$xd_work" \
  timeout 20 "${mpdemo[@]}" >"$xd_work/out" 2>&1 || code=$?
[[ $code -eq 1 && $(wc -l <"$xd_work/out") -eq 1 ]] || fail "linuxfb: exit code $code"
echo "ok: a platform without screens gives one line and exit code 1"

# No thread to be had (an ordinary user at the process limit): Qt would wait
# for its own threads for good; the program says so in one line instead.
limited=(prlimit --nproc=1)
[[ $(id -u) -ne 0 ]] || limited=("$(dirname "$0")/as_ordinary_user.sh" "${limited[@]}")
code=0
if (( ${#mpdemo[@]} > 1 )); then
  code=77
  echo "an emulator that needs threads of its own" >"$xd_work/out"
else
  env XDG_RUNTIME_DIR="$xd_work" "${limited[@]}" "${mpdemo[@]}" >"$xd_work/out" 2>&1 || code=$?
fi
if [[ $code -eq 77 ]]; then
  echo "not run: no thread to be had ($(<"$xd_work/out"))"
else
  [[ $code -eq 1 && $(<"$xd_work/out") == "mpdemo: cannot start the threads the dialog needs ("*")" ]] ||
    fail "no threads: exit code $code"
  echo "ok: no thread to be had gives one line and exit code 1"
fi

# Limits that Qt cannot start under, up to one below the least it runs with:
# one line each, naming the need, and exit code 1, not a trap or a crash.
# Each starts with the standard streams alone open, whatever this test was
# given, as the limit counts descriptors.
limits=("-n 5:mpdemo: cannot run with a limit of open files of 5 (ulimit -n); the dialog needs 32"
        "-n 31:mpdemo: cannot run with a limit of open files of 31 (ulimit -n); the dialog needs 32"
        "-s 64:mpdemo: cannot run with a stack of 64 KiB (ulimit -s); the dialog needs 104 KiB"
        "-s 103:mpdemo: cannot run with a stack of 103 KiB (ulimit -s); the dialog needs 104 KiB")
ran=0
for row in "${limits[@]}"; do
  limit=${row%%:*} said=${row#*:}
  if (( ${#mpdemo[@]} > 1 )); then
    echo "not run: ulimit $limit (the emulator is bound by it before the program)"
    continue
  fi
  code=0
  (ulimit $limit && only_standard_streams env XDG_RUNTIME_DIR="$xd_work" "${mpdemo[@]}") \
    >"$xd_work/out" 2>&1 || code=$?
  [[ $code -eq 1 && $(<"$xd_work/out") == "$said" ]] ||
    fail "ulimit $limit: exit code $code, said: $(head -c 300 "$xd_work/out")"
  ran=$((ran + 1))
done
(( ran == ${#limits[@]} || ${#mpdemo[@]} > 1 )) || fail "ran $ran of ${#limits[@]} limits"
echo "ok: too few open files or too small a stack gives one line and exit code 1"

start_wm() {  # COMMAND...: a window manager, once it has taken the screen
  "$@" >/dev/null 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "$1 did not start"
}
stop_wm() {
  kill "$wm_pid"
  wait "$wm_pid" 2>/dev/null || true
  xprop -root -remove _NET_SUPPORTING_WM_CHECK
}

# What the frame offers, once the window manager has said: the actions of
# _NET_WM_ALLOWED_ACTIONS without their prefix, one line.
allowed_actions() {
  local actions=
  for _ in $(seq 100); do
    actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS | sed -n 's/.* = //p')
    [[ -n $actions ]] && break
    sleep 0.1
  done
  sed -E 's/_(NET|OB)_WM_ACTION_//g; s/,//g' <<<"$actions"
}
offers() {  # ACTION: whether $actions holds it
  [[ " $actions " == *" $1 "* ]]
}

# Under a window manager the whole frame, title bar included, is centred.
start_wm openbox
start_dialog "${mpdemo[@]}"
frame_centred() {  # the frame is known, and centred
  read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS |
    sed -n -E 's/.* = ([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+)/\1 \2 \3 \4/p')
  [[ -n ${bottom:-} ]] || return 1
  eval "$(xwininfo -id "$window" | sed -n -E 's/^ +Absolute upper-left ([XY]): +(-?[0-9]+)/client_\1=\2/p')"
  frame_x=$(( client_X - left )) frame_y=$(( client_Y - top ))
  want_x=$(( (1024 - ($(table_field DIALOG 11) + left + right)) / 2 ))
  want_y=$(( (768 - ($(table_field DIALOG 12) + top + bottom)) / 2 ))
  (( frame_x == want_x && frame_y == want_y ))
}
for _ in $(seq 100); do frame_centred && break; sleep 0.1; done
[[ -n ${bottom:-} ]] || fail "openbox gave the window no frame"
frame_centred || fail "frame at $frame_x,$frame_y, centred would be $want_x,$want_y"
echo "ok: under openbox the frame is centred on the screen"
# openbox lets no Motif hint take minimise away (its own rule for every normal
# window and dialog), and offers full screen to every dialog; it honours the
# fixed size: no resizing, no maximising.
actions=$(allowed_actions)
offers CLOSE || fail "openbox offers no close: $actions"
for action in RESIZE MAXIMIZE_HORZ MAXIMIZE_VERT; do
  ! offers $action || fail "openbox offers $action: $actions"
done
click IDC_EXIT
expect_exit_zero
stop_wm
echo "ok: under openbox the frame offers neither resizing nor maximising"

# fluxbox honours the Motif hints: the frame offers to close and move the
# dialog, and nothing that changes its size or hides it.
start_wm fluxbox
start_dialog "${mpdemo[@]}"
actions=$(allowed_actions)
offers CLOSE || fail "fluxbox offers no close: $actions"
for action in MINIMIZE MAXIMIZE_HORZ MAXIMIZE_VERT FULLSCREEN RESIZE; do
  ! offers $action || fail "fluxbox offers $action: $actions"
done
click IDC_EXIT
expect_exit_zero
stop_wm
echo "ok: under fluxbox the frame offers close and move alone ($actions)"

# The display goes away while workers run.
start_dialog "${mpdemo[@]}"
type_number $hopeless
threads=$(thread_count)
for _ in 1 2 3; do click IDC_FACTOR; done
wait_for_threads "$threads" 3
{ kill -9 "$xvfb_pid" && wait "$xvfb_pid"; } 2>/dev/null || true
xvfb_pid=
code=0
wait "$app_pid" || code=$?  # a program that lives on is stopped by the test's time-out
app_pid=
(( code < 128 )) || fail "ended by signal $(( code - 128 )) when the display went away"
! grep -q -E "AddressSanitizer|runtime error|ThreadSanitizer" "$xd_work/out" ||
  fail "memory error when the display went away"
[[ $code -eq 1 && $(wc -l <"$xd_work/out") -eq 1 && $(<"$xd_work/out") == "mpdemo: "?* ]] ||
  fail "the display went away: exit code $code, not one line"
echo "ok: the display going away under running workers ends the program in one line, exit code 1"

# Scaling that makes no sense is none, alone or with the scaling before it;
# a sensible one is taken. Each row: the setting (words of variables), "|",
# and the scale it gives (the product of those taken, at most 32).
# On a display of its own: the one before is gone.
start_xvfb
scalings=("QT_FONT_DPI=100000|1" "QT_FONT_DPI=-96|1" "QT_SCREEN_SCALE_FACTORS=1000|1"
          "QT_SCREEN_SCALE_FACTORS=nan|1" "QT_SCREEN_SCALE_FACTORS=2|2"
          "QT_SCALE_FACTOR=2 QT_SCREEN_SCALE_FACTORS=2|4"
          "QT_SCALE_FACTOR=2 QT_SCREEN_SCALE_FACTORS=17|2"
          "QT_SCALE_FACTOR=0.5 QT_SCREEN_SCALE_FACTORS=4|2")
ran=0
for row in "${scalings[@]}"; do
  setting=${row%|*} scale=${row##*|}
  [[ $scale =~ ^[0-9]+$ ]] || fail "the row \"$row\" gives no scale"
  # shellcheck disable=SC2086  # the setting's words are variables
  start_dialog env $setting "${mpdemo[@]}" </dev/null
  want="$(( $(table_field DIALOG 11) * scale ))x$(( $(table_field DIALOG 12) * scale ))"
  [[ "${width}x$height" == "$want" ]] || fail "$setting: the dialog is ${width}x$height, not $want"
  kill "$app_pid"  # the table's pixels, where a click would land, are at scale 1
  wait "$app_pid" || true
  app_pid=
  ran=$((ran + 1))
done
(( ran == ${#scalings[@]} )) || fail "ran $ran of ${#scalings[@]} scaling rows"
echo "ok: senseless scaling is none, and sensible scaling is taken"
