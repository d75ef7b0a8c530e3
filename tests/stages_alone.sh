#!/usr/bin/env bash
# Each stage of the test command alone, in a fresh clone of the checked-out
# commit: it makes or fetches, through the machine's cache, everything it
# needs, and passes without any other stage having run. Not part of the test
# command, which runs the stages together; run it by hand, or weekly.
# Usage: stages_alone.sh [STAGE...]   (all of them by default)
set -uo pipefail
top=$(realpath "$(dirname "$0")/..")
mapfile -t stages < <(if (($#)); then printf '%s\n' "$@"; else "$top/scripts/test.sh" --list; fi)
work=$(mktemp -d -p "${TMPDIR:-/tmp}" stages-alone-XXXX)
trap 'rm -rf "$work"' EXIT
failures=0
for stage in "${stages[@]}"; do
  clone=$work/$stage
  git clone -q --no-hardlinks "$top" "$clone" && git -C "$clone" checkout -q --detach "$(git -C "$top" rev-parse HEAD)"
  start=$SECONDS
  "$clone/scripts/test.sh" "$stage" >"$work/$stage.out" 2>&1
  code=$?
  total=$(tail -n 1 "$work/$stage.out")
  if [[ $code -eq 0 ]]; then
    echo "ok: $stage passes alone in a fresh clone ($total, $((SECONDS - start)) s)"
  else
    echo "FAIL: $stage alone in a fresh clone (exit code $code); its output ends:"
    tail -n 40 "$work/$stage.out" | sed 's/^/  /'
    failures=$((failures + 1))
  fi
  rm -rf "$clone"
done
[[ $failures -eq 0 ]]
