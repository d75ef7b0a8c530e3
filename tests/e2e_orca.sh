#!/usr/bin/env bash
# What a blind user hears: Debian's Orca, the real screen reader, reads the
# running dialog while the keyboard drives it. Each step of
# tests/data/orca_speech.txt sends its keys and waits until Orca has said the
# step's line in the words of this Orca's version (it follows what the step
# before said); a step that Orca never completes fails the test. Speech is on,
# with no synthesizer to speak it: Orca's debug log has every line it says.
# Runs inside its own D-Bus session and virtual X display, as CTest starts it:
# XDG_RUNTIME_DIR=DIR dbus-run-session -- e2e_orca.sh PATH_TO_MPDEMO
set -euo pipefail
mpdemo=("$@")  # the program, after the emulator of a cross build
here=$(dirname "$0")
# Orca runs once per user: it will not start where it sees another orca
# process of the user (a blind developer's own, another test's started at the
# same moment, one not yet reaped). The test runs in a PID namespace of its
# own, where Orca sees none: as root without a user namespace (which a chroot
# forbids), else in one; where neither can be made, beside no other Orca.
if [[ -z ${MPDEMO_ORCA_OWN_PIDS:-} ]]; then
  for in_own_pids in "unshare --pid --fork --mount-proc" \
                     "unshare --user --map-current-user --pid --fork --mount-proc"; do
    # shellcheck disable=SC2086  # the words of the command
    $in_own_pids true 2>/dev/null && exec env MPDEMO_ORCA_OWN_PIDS=1 $in_own_pids bash "$0" "$@"
  done
  if pgrep -u "$(id -u)" -x orca >/dev/null; then
    echo "not run: an Orca of this user runs already, Orca runs once per user, and no PID namespace of the test's own can be made (unshare --pid)"
    exit 77
  fi
fi
source "$here/lib/xvfb-dialog.sh"
fail() { echo "FAIL: $*"; exit 1; }

start_xvfb
openbox >/dev/null 2>&1 &
start_accessibility

# The words differ between Orca's versions; the table has a column for each
# where they do.
# Orca's own interpreter, not whichever python3 comes first on PATH.
orca_version=$(/usr/bin/python3 -c 'import orca.orca_platform; print(orca.orca_platform.version)')
declare -A columns=([43]=1 [48]=2)
column=${columns[${orca_version%%.*}]:-}
[[ -n $column ]] || fail "Orca $orca_version: the table has words for Orca ${!columns[*]} alone"
start_orca

spoken() { orca_said | cut -f 2-; }
heard=0  # how many of Orca's lines the steps so far have used
maybe=()  # the lines Orca may say before the next one it must

# Orca's echo of a key and of a typed character, which may come anywhere.
shopt -s extglob
key_echo='@(tab|space|left shift|right shift|shift|left control|right control|control|left alt|alt|end|home|up|down|left|right|[[:alnum:]])?( )'

# Waits until Orca's next line after the first $heard, key echoes and the
# lines it may say apart, matches PATTERN; any other line is a word too many.
hear() {  # PATTERN
  local line index allowed
  for _ in $(seq 600); do  # a guard against a hang, not a bound on the time
    index=0
    allowed=("${maybe[@]}")
    while IFS= read -r line; do
      index=$((index + 1))
      (( index > heard )) || continue
      # shellcheck disable=SC2053  # the patterns are globs
      if [[ $line == $1 ]]; then
        heard=$index
        maybe=()
        return 0
      fi
      [[ $line == $key_echo || ($index -eq 1 && $line == "Screen reader on.") ]] && continue
      while (( ${#allowed[@]} )) && [[ $line != ${allowed[0]} ]]; do allowed=("${allowed[@]:1}"); done
      if (( ${#allowed[@]} )); then allowed=("${allowed[@]:1}"); continue; fi
      echo "FAIL: Orca said \"$line\" where the table wants \"$1\"; after the steps before, it said:"
      spoken | tail -n +$((heard + 1)) | sed 's/^/  | /'
      exit 1
    done < <(spoken)
    sleep 0.1
  done
  echo "FAIL: Orca did not say \"$1\"; after the steps before, it said:"
  spoken | tail -n +$((heard + 1)) | sed 's/^/  | /'
  exit 1
}

start_dialog "${mpdemo[@]}"
steps=0
while IFS=$'\t' read -r keys orca43 orca48; do
  [[ -z $keys || $keys == "#"* ]] && continue
  words=("$orca43" "${orca48:-$orca43}")
  pattern=${words[column - 1]}
  [[ $pattern != "~" ]] || continue
  case $keys in
    -) ;;
    type:*) xdotool key ctrl+a && xdotool type "${keys#type:}" ;;
    *) read -ra key_list <<<"$keys" && xdotool key "${key_list[@]}" ;;
  esac
  if [[ $pattern == "?"* ]]; then
    maybe+=("${pattern#"?"}")
  else
    hear "$pattern"
  fi
  steps=$((steps + 1))
done <"$here/data/orca_speech.txt"
echo "ok: Orca $orca_version said each of the $steps lines of the table and no other, in its own words"

xdotool key alt+F4
expect_exit_zero
echo "ok: after the word moves the dialog still answers, and Alt+F4 ends it with exit code 0"
