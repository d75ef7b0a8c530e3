#!/usr/bin/env bash
# What a screen reader costs, with Orca reading: for mpdemo, the bare Qt
# dialog of the same twenty widgets (bench/bare_dialog.cpp) and the same
# dialog in GTK 3 (bench/gtk_dialog.py), taken in turn in each round, the
# D-Bus messages on the accessibility bus, the program's CPU and Orca's, per
# Tab and per job's end (a click on Factor, which in the two yardsticks sets
# the three fields a job sets; mpdemo factors 15, a job of no time); and
# Orca's time from its echo of Tab to the last of what it says of the new
# focus, and from the click to mpdemo's notification. Prints a table of
# medians.
# Usage: dbus-run-session -- screen_reader.sh MPDEMO BARE_DIALOG [ROUNDS]
# (MPDEMO_DIALOG_TABLE names the dialog table, as for the tests.)
set -euo pipefail
mpdemo=$1 bare=$2 rounds=${3:-5}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/lib/xvfb-dialog.sh"
start_xvfb
export XDG_RUNTIME_DIR=$xd_work/runtime
openbox >/dev/null 2>&1 &
start_accessibility
start_orca
orca=$(pgrep -x orca -n)
a11y=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress | tr -d ' ')
dbus-monitor --address "$a11y" --monitor >"$xd_work/bus.log" 2>/dev/null &
ticks=$(getconf CLK_TCK)

messages() { grep -c -E '^(signal|method call|method return|error) ' "$xd_work/bus.log" || true; }
cpu_ms() {  # PID: user and system time so far
  awk -v tick="$ticks" '{ print ($14 + $15) * 1000 / tick }' "/proc/$1/stat"
}
# Until the bus has been quiet for half a second: the action's messages are in.
settle() {
  local before after
  after=$(messages)
  for _ in $(seq 100); do  # a guard against a bus that never rests
    before=$after
    sleep 0.5
    after=$(messages)
    [[ $after -eq $before ]] && return 0
  done
}

# Lines that begin with a time of day, with that time in seconds.
to_seconds() {
  awk -F'\t' -v OFS='\t' '{ split($1, t, ":"); $1 = sprintf("%.6f", t[1] * 3600 + t[2] * 60 + t[3]); print }'
}
# What Orca said, from line FROM of its speech on, with each line's time.
said_since() {  # FROM
  orca_said | tail -n +"$1" | to_seconds
}
said_count() { said_since 1 | wc -l; }
# The time (ms) from Orca's echo of a Tab to the last of its words on the new
# focus (a field is said in several utterances, its selection first).
tab_to_words() {  # FROM
  said_since "$1" | awk -F'\t' '
    $2 ~ /^tab ?$/ { tab = $1; next }
    tab { last = $1 }
    END { if (last) printf "%.0f\n", (last - tab) * 1000 }'
}
# The time (ms) from a press at PRESSED (seconds of the day) to Orca's
# saying of the job's end (the yardsticks make no notification).
press_to_notification() {  # FROM PRESSED
  said_since "$1" | awk -F'\t' -v pressed="$2" '
    $2 ~ /^notification / && $1 >= pressed { printf "%.0f\n", ($1 - pressed) * 1000; exit }'
}

# One action of one program: the bus's messages, its CPU and Orca's, and
# Orca's time to its words, in $xd_work/results.
measure() {  # PROGRAM ACTION COMMAND...
  local name=$1 action=$2 m0 c0 o0 from pressed latency
  shift 2
  settle
  m0=$(messages) c0=$(cpu_ms "$app_pid") o0=$(cpu_ms "$orca")
  from=$(( $(said_count) + 1 ))
  pressed=$(date +%H:%M:%S.%N | to_seconds)  # Orca's log has the time of day
  "$@"
  settle
  {
    echo "$name $action messages $(( $(messages) - m0 ))"
    echo "$name $action cpu_ms $(awk "BEGIN { print $(cpu_ms "$app_pid") - $c0 }")"
    echo "$name $action orca_cpu_ms $(awk "BEGIN { print $(cpu_ms "$orca") - $o0 }")"
  } >>"$xd_work/results"
  if [[ $action == tab ]]; then
    latency=$(tab_to_words "$from")
  else
    latency=$(press_to_notification "$from" "$pressed")
  fi
  [[ -z $latency ]] || echo "$name $action orca_ms $latency" >>"$xd_work/results"
}

run_program() {  # NAME TITLE COMMAND...
  local name=$1 title=$2
  shift 2
  start_window "^$title\$" "$@"
  settle
  for _ in 1 2 3 4 5; do
    measure "$name" tab xdotool key Tab
  done
  # A job of no time (15) in mpdemo, so that its end costs what telling it costs.
  click IDC_NUMBER
  xdotool key ctrl+a
  xdotool type 15
  for _ in 1 2 3; do
    measure "$name" job_end click IDC_FACTOR
  done
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
}

for round in $(seq "$rounds"); do
  run_program mpdemo "MPIR and MPFR tests" "$mpdemo"
  run_program bare_qt "Bare dialog" "$bare"
  # GTK's bridge gives a reader a connection of its own, off the bus that is
  # counted here; without a runtime folder to put its socket in, it talks
  # over the bus, as Qt's does.
  run_program gtk "GTK dialog" env XDG_RUNTIME_DIR=/dev/null/none \
    /usr/bin/python3 "$here/gtk_dialog.py" "$MPDEMO_DIALOG_TABLE"
  echo "round $round of $rounds done" >&2
done

python3 - "$xd_work/results" <<'EOF'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    name, action, what, value = line.split()
    rows.setdefault((action, what), {}).setdefault(name, []).append(float(value))
names = ["mpdemo", "bare_qt", "gtk"]
print(f"{'per':8} {'median of':14} " + " ".join(f"{n:>8}" for n in names))
for (action, what), values in sorted(rows.items()):
    print(f"{action:8} {what:14} " + " ".join(
        f"{statistics.median(values[n]):8.0f}" if n in values else f"{'-':>8}" for n in names))
EOF
