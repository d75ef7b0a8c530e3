#!/usr/bin/env bash
# Checks the code's layout, then builds and runs every test: the Windows program under Wine, the release
# build (warnings are errors) with the Windows compile check, its CLI, job and
# dialog tests again as an ordinary user, mpdemo-cli built
# without Qt, the suite cross-built for arm64 and run under qemu-user, the
# whole suite again under AddressSanitizer +
# UndefinedBehaviorSanitizer, the fuzz target of the factor job for a bounded
# time, the release made twice and checked, and the threaded tests under
# ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
build() {  # build DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -DMPDEMO_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

echo "== the code's layout"
scripts/check-format.sh

echo "== Windows program (mingw-w64), tested under Wine"
scripts/build-windows.sh
scripts/test-windows.sh

echo "== release build"
build build -DCMAKE_BUILD_TYPE=Release -DMPDEMO_WINDOWS_DEPS="$PWD/build-windows/deps/current/prefix"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== the CLI, job and dialog tests as an ordinary user (uid 65534)"
# Such a user may not raise a worker's priority; the programs must not mind.
if [[ $(id -u) -eq 0 ]]; then
  for suite in cli_tests job_tests dialog_tests; do
    setpriv --reuid=65534 --regid=65534 --clear-groups \
      env HOME=/nonexistent QT_QPA_PLATFORM=offscreen "build/tests/$suite" --gtest_brief=1
  done
else
  echo "(the release build's tests above ran as this ordinary user)"
fi

echo "== mpdemo-cli alone, without Qt (the server build)"
build build-nogui -DMPDEMO_GUI=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON
ctest --test-dir build-nogui --output-on-failure -j "$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
build build-asan -DMPDEMO_SANITIZE=address -DMPDEMO_WINDOWS_CHECK=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== Fuzzing the factor job (60 s)"
CC=clang-14 CXX=clang++-14 build build-fuzz -DMPDEMO_GUI=OFF -DMPDEMO_FUZZ=ON -DBUILD_TESTING=OFF
tests/fuzz/run_fuzz.sh build-fuzz/tests/fuzz/factor_fuzz 60

echo "== arm64: cross-built, its tests under qemu-user"
scripts/build-arm64.sh
ctest --test-dir build-arm64 --output-on-failure -j "$jobs"

echo "== the release, made twice in two folders at two times, and its artefacts"
scripts/release.sh
# A second clone of the same commit, deeper in the tree, in another time zone
# and with another umask: none of these may show in the bytes.
twin=build-reproduce/mpdemo
rm -rf build-reproduce && git clone -q --no-hardlinks . "$twin"
git -C "$twin" checkout -q --detach "$(git rev-parse HEAD)"
(cd "$twin" && umask 0002 && TZ=Pacific/Kiritimati scripts/release.sh)
tests/release_test.sh dist "$twin/dist" build-arm64/sysroot

echo "== ThreadSanitizer (threaded tests)"
build build-tsan -DMPDEMO_SANITIZE=thread -DMPDEMO_WINDOWS_CHECK=OFF
# ThreadSanitizer's shadow memory needs a fixed address layout on kernels with
# high mmap randomisation; setarch -R turns randomisation off for this run.
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  setarch "$(uname -m)" -R ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threaded
