#!/usr/bin/env bash
# Builds the program and runs it: the dialog on a desktop; where no display
# can be opened, the same jobs headless (versions, a divisor of the default
# number, pi^1000) with mpdemo-cli.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --run
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target mpdemo mpdemo-cli
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  errors=$(mktemp)
  trap 'rm -f "$errors"' EXIT
  code=0
  build/mpdemo 2>"$errors" || code=$?
  cat "$errors" >&2
  # mpdemo says so when it cannot open the display; anything else is its answer.
  grep -q "^mpdemo: cannot open the display" "$errors" || exit "$code"
else
  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running the jobs with mpdemo-cli."
fi
build/mpdemo-cli versions
build/mpdemo-cli factor
build/mpdemo-cli pi
