#!/usr/bin/env bash
# Checks that every C++ file in the repository is laid out as .clang-format
# says. The version is pinned: another clang-format lays the same rules out
# differently.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "FAIL: the files above are not laid out as .clang-format says; clang-format -i FILE lays one out"
  exit 1
fi
echo "ok: ${#files[@]} C++ files laid out as .clang-format says"
