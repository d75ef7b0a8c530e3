#!/usr/bin/env bash
# The arm64 package's programs, unpacked and run through EMULATOR (qemu-user
# with the arm64 sysroot), give what the amd64 package's give: the versions,
# the divisor of the default number and the digits of pi^1000; and its mpdemo
# opens its dialog under a virtual display and ends with exit code 0 on "Exit".
# Usage: arm64_smoke_test.sh AMD64_DEB ARM64_DEB EMULATOR...
set -euo pipefail
amd64_deb=$1 arm64_deb=$2; shift 2
qemu=("$@")
source "$(dirname "$0")/lib/xvfb-dialog.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"; xd_cleanup' EXIT
fail() { echo "FAIL: $*"; exit 1; }

dpkg-deb -x "$amd64_deb" "$scratch/amd64"
dpkg-deb -x "$arm64_deb" "$scratch/arm64"
for job in versions factor pi; do
  native=$("$scratch/amd64/usr/bin/mpdemo-cli" "$job" 2>/dev/null) || fail "amd64 mpdemo-cli $job"
  emulated=$("${qemu[@]}" "$scratch/arm64/usr/bin/mpdemo-cli" "$job" 2>/dev/null) || fail "arm64 mpdemo-cli $job"
  [[ $emulated == "$native" ]] || fail "mpdemo-cli $job: arm64 gives $emulated, amd64 $native"
  echo "ok: mpdemo-cli $job gives the same on arm64"
done

start_xvfb
start_dialog "${qemu[@]}" "$scratch/arm64/usr/bin/mpdemo"
click IDC_EXIT
expect_exit_zero
echo "ok: the arm64 mpdemo opens its dialog and Exit ends it with exit code 0"
