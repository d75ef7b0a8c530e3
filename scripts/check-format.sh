#!/usr/bin/env bash
# Checks that every C++ file in the repository is laid out as .clang-format
# says, with the release's default clang-format: Debian 12's (14) and 13's
# (19) lay these rules out alike. Another version may not: should the check
# fail on a release whose clang-format is new, read its changes before the
# code's.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "FAIL: the files above are not laid out as .clang-format says; clang-format -i FILE lays one out"
  exit 1
fi
echo "ok: ${#files[@]} C++ files laid out as .clang-format says"
