#!/usr/bin/env bash
# Cross-builds the programs and their tests for 64-bit Arm Linux into
# build-arm64/, with Debian's cross compiler, against the sysroot that
# arm64-sysroot.sh makes in the machine's test cache. Tests run under qemu-user
# from the sysroot (ctest --test-dir build-arm64); nothing is registered with
# binfmt.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

out=$PWD/build-arm64
jobs=$(nproc)
sysroot=$(scripts/arm64-sysroot.sh)
cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DMPDEMO_ARM64_SYSROOT="$sysroot" \
  -DCMAKE_BUILD_TYPE=Release -DMPDEMO_WERROR=ON -DMPDEMO_WINDOWS_CHECK=OFF >/dev/null
cmake --build "$out" -j "$jobs"
