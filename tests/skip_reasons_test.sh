#!/usr/bin/env bash
# The skip reader (scripts/skip_reasons.py) on a CTest report and a GoogleTest
# report: one line per skipped test with the reason its test gave, a
# GoogleTest skip's message, a shell test's "not run" line (not the lines
# after it); nothing for a test that ran or failed.
set -uo pipefail
here=$(dirname "$0")
reader=$here/../scripts/skip_reasons.py
failures=0
expect() {  # REPORT EXPECTED
  local said
  said=$(python3 "$reader" stage "$here/data/skips/$1")
  if [[ $said == "$2" ]]; then
    echo "ok: $1"
  else
    printf 'FAIL: %s gives\n%s\nnot\n%s\n' "$1" "$said" "$2"
    failures=$((failures + 1))
  fi
}
expect ctest.xml "stage: PosixKernel.RefusedPriority: the child re-executes this program, which qemu-user cannot do unless registered with binfmt
stage: e2e_desktops: not run: the desktops (neither gnome-shell nor kwin_wayland is installed)"
expect gtest.xml "stage: Dialog.LooksAsTheReadmePictureShows: the picture is of the amd64 build"
[[ $failures -eq 0 ]]
