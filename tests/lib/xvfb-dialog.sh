# Driving the mpdemo dialog under a virtual X display; sourced by the
# end-to-end tests and the screenshot tool. Needs Xvfb and xdotool, and weston
# for a Wayland session.
# After start_xvfb and start_dialog PATH (or start_window TITLE COMMAND): $window,
# $width, $height, $app_pid.

xd_work=$(mktemp -d)
xd_tests=$(dirname "${BASH_SOURCE[0]}")/..
xvfb_pid=
weston_pid=
app_pid=
window=
width=
height=

# Each step whatever the one before did: a program that has ended already
# leaves the display and the folder to go all the same.
xd_cleanup() {
  if [[ -n $app_pid ]]; then kill "$app_pid" 2>/dev/null || true; fi
  if [[ -n $weston_pid ]]; then kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null || true; fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$xd_work"
}
trap xd_cleanup EXIT

start_xvfb() {
  # -noreset: without it the server resets when its last client leaves (a
  # window manager that ends), and refuses whoever connects meanwhile.
  # A display started before (one the test took away) left its number in the
  # file, which the new server's shell truncates only once it runs.
  rm -f "$xd_work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$xd_work/display" 2>"$xd_work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -s $xd_work/display ]] && break; sleep 0.1; done
  [[ -s $xd_work/display ]] || { echo "FAIL: Xvfb did not start"; cat "$xd_work/xvfb.log"; exit 1; }
  export DISPLAY=:$(cat "$xd_work/display")
  unset WAYLAND_DISPLAY
}

# A Wayland session on the virtual display, after start_xvfb: weston's X11
# backend shows its output in a window there, and its seat takes xdotool's
# keys. Its socket is a path of its own; with --xwayland, $xwayland_display
# names its X server for X11 clients.
start_weston() {  # [--xwayland]
  mkdir -m 700 "$xd_work/runtime"
  XDG_RUNTIME_DIR=$xd_work/runtime weston --backend=x11-backend.so --socket=wayland-test \
    --width=1024 --height=768 --use-pixman --idle-time=0 "$@" >"$xd_work/weston.log" 2>&1 &
  weston_pid=$!
  for _ in $(seq 100); do
    [[ -S $xd_work/runtime/wayland-test ]] && grep -q "launching '.*weston-desktop-shell'" "$xd_work/weston.log" && break
    sleep 0.1
  done
  [[ -S $xd_work/runtime/wayland-test ]] || { echo "FAIL: weston did not start"; cat "$xd_work/weston.log"; exit 1; }
  export WAYLAND_DISPLAY=$xd_work/runtime/wayland-test
  xwayland_display=$(grep -o 'xserver listening on display :[0-9]*' "$xd_work/weston.log" | grep -o ':[0-9]*$') || true
}

# Inside a D-Bus session of its own: the accessibility bus that the session
# starts on first use puts its socket in the runtime folder it is given, else
# in the user's cache, where every other session of the user would share it
# (and replace it). It is given $XDG_RUNTIME_DIR, and the display.
keep_accessibility_bus_private() {
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  dbus-update-activation-environment DISPLAY XDG_RUNTIME_DIR
}

# For a test inside a D-Bus session of its own: turns accessibility on, as a
# screen reader does, for client to drive the dialog (tests/atspi_dialog.py).
start_accessibility() {
  keep_accessibility_bus_private
  client enable
}
client() { /usr/bin/python3 "$xd_tests/atspi_dialog.py" "$@"; }

# Starts Orca, the screen reader, with speech logged and not spoken, and waits
# until it listens; $orca_log has what it says (SPEECH OUTPUT lines), and Orca
# ends with the script. Orca buffers a debug file but for a terminal: it
# writes to one made by script(1), which copies each line to the log as it comes.
start_orca() {
  orca_log=$xd_work/orca.log
  mkdir "$xd_work/orca-settings"
  # No speech server: Orca logs what it says and no sound is made. (Speech
  # switched off would not do: Orca 48 then says no notification at all.)
  cat >"$xd_work/orca-settings/orca-customizations.py" <<'EOF'
import orca.settings
orca.settings.speechFactoryModules = []
orca.settings.speechServerFactory = None
EOF
  # In a process group of its own, so that Orca ends with the script.
  setsid script --quiet --flush --return --command "orca --disable braille \
    --user-prefs '$xd_work/orca-settings' --debug-file /dev/tty" "$orca_log" \
    </dev/null >"$xd_work/orca.out" 2>&1 &
  orca_pid=$!
  trap 'kill -- -"$orca_pid" 2>/dev/null || true; xd_cleanup' EXIT
  # What Orca logs once it listens: Orca 43 (Debian 12), then Orca 48 (Debian 13).
  local started="ORCA: Starting (registry|Atspi main event loop)"
  for _ in $(seq 600); do
    grep -q -E "$started" "$orca_log" 2>/dev/null && return 0
    kill -0 "$orca_pid" 2>/dev/null || { echo "FAIL: Orca ended at start: $(tail -n 3 "$xd_work/orca.out")"; exit 1; }
    sleep 0.1
  done
  echo "FAIL: Orca did not start"
  exit 1
}

# What Orca has said so far, an utterance a line: the time it logged, a tab,
# the words.
orca_said() { tr -d '\r' <"$orca_log" | sed -n "s/^\(.*\) - SPEECH OUTPUT: '\(.*\)' *{.*}$/\1\t\2/p"; }

# The end-to-end scenario (tests/data/scenario.txt) through the AT-SPI
# client: START (a command) starts the program in the background and sets
# $app_pid, once per run; each run ends with the exit code it names, and
# every step of the file must have been run and held. A START that sends the
# program's output to $xd_work/out has it shown when a run ends wrongly.
run_scenario() {  # START...
  local scenario=$xd_tests/data/scenario.txt run want code ran steps
  for run in $(seq "$(client scenario-runs "$scenario")"); do
    "$@"
    client scenario "$scenario" "$run" | tee "$xd_work/run.log" >>"$xd_work/scenario.log" ||
      { cat "$xd_work/run.log"; echo "FAIL: scenario run $run"; exit 1; }
    want=$(sed -n 's/^exit-code: //p' "$xd_work/run.log")
    code=0
    wait "$app_pid" || code=$?
    app_pid=
    [[ -n $want && $code -eq $want ]] ||
      { cat "$xd_work/run.log" "$xd_work/out" 2>/dev/null
        echo "FAIL: run $run: exit code $code, not ${want:-given}"; exit 1; }
  done
  ran=$(grep -o '^ok: scenario line [0-9]*' "$xd_work/scenario.log" | grep -o '[0-9]*$' | tr '\n' ' ')
  steps=$(grep -n -v -E '^(#|$|open$)' "$scenario" | cut -d: -f1 | tr '\n' ' ')
  rm -f "$xd_work/scenario.log"
  [[ $ran == "$steps" ]] || { echo "FAIL: scenario steps run: $ran; in the file: $steps"; exit 1; }
  echo "ok: the end-to-end scenario through AT-SPI ($(wc -w <<<"$steps") steps)"
}

# Waits until a window of that title (an anchored pattern) shows, and prints
# its id; prints nothing if none does.
visible_window() {  # TITLE_PATTERN
  local found=
  for _ in $(seq 300); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) || true
    [[ -n $found ]] && break
    sleep 0.1
  done
  echo "$found"
}

start_dialog() {  # COMMAND...: mpdemo, or wine64 and mpdemo.exe
  start_window '^MPIR and MPFR tests$' "$@"
}

start_window() {  # TITLE_PATTERN COMMAND...: a program whose window has that title
  local title=$1
  shift
  "$@" >"$xd_work/out" 2>&1 &
  app_pid=$!
  window=$(visible_window "$title")
  [[ -n $window ]] || { echo "FAIL: the window \"$title\" did not open"; cat "$xd_work/out"; exit 1; }
  eval "$(xdotool getwindowgeometry --shell "$window")"
  width=$WIDTH
  height=$HEIGHT
}

# A control's row in the dialog table, which the build makes from the compiled
# template (tests/lib/dialog_table.h; $MPDEMO_DIALOG_TABLE): name id kind
# style x y cx cy left top width height tab-stop text, separated by tabs.
table_row() {  # NAME: IDC_EXIT, ..., or DIALOG for the dialog itself
  local row
  row=$(awk -F'\t' -v name="$1" '$1 == name' "${MPDEMO_DIALOG_TABLE:?no dialog table (MPDEMO_DIALOG_TABLE)}")
  [[ -n $row ]] || { echo "FAIL: no $1 in the dialog table $MPDEMO_DIALOG_TABLE" >&2; exit 1; }
  echo "$row"
}
table_field() {  # NAME COLUMN (1-based)
  table_row "$1" | cut -f "$2"
}

# Clicks the middle of a control. Its pixels in the table are the client
# area's at the dialog's base units; a window wider or taller than the
# dialog's client area carries a frame of its own (Wine draws one) above the
# client area and evenly at its sides.
click() {  # NAME
  local dialog_row control_row client_width client_height x y cx cy
  dialog_row=$(table_row DIALOG) && control_row=$(table_row "$1") || exit 1
  read -r client_width client_height <<<"$(cut -f 11,12 --output-delimiter=' ' <<<"$dialog_row")"
  read -r x y cx cy <<<"$(cut -f 9-12 --output-delimiter=' ' <<<"$control_row")"
  local side=$(( (width - client_width) / 2 ))
  local top=$(( height - client_height - side ))
  # The server delivers these and any later xdotool events in order.
  xdotool mousemove --window "$window" $(( side + x + cx / 2 )) $(( top + y + cy / 2 )) click 1
}

thread_count() {
  ls "/proc/$app_pid/task" 2>/dev/null | wc -l
}

# Waits until the program runs COUNT threads more than it did at BASE
# threads; fails if it does not within 10 s.
wait_for_threads() {  # BASE COUNT
  for _ in $(seq 100); do
    (( $(thread_count) >= $1 + $2 )) && return
    sleep 0.1
  done
  echo "FAIL: the program did not start $2 more threads"
  exit 1
}

# Waits for the program to end, however long that takes: one that never ends
# is stopped by the test's own time-out. Fails unless its exit code is 0.
# Runs COMMAND in this (sub)shell's place with the standard streams alone
# open, as a limit of open files counts every descriptor a test was given.
only_standard_streams() {  # COMMAND...
  local fd
  for fd in /proc/$BASHPID/fd/*; do
    fd=${fd##*/}
    if (( fd > 2 )); then eval "exec $fd>&-"; fi
  done
  exec "$@"
}

expect_exit_zero() {
  local code=0
  wait "$app_pid" || code=$?
  app_pid=
  [[ $code -eq 0 ]] || { echo "FAIL: exit code $code"; cat "$xd_work/out"; exit 1; }
}
