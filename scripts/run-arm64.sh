#!/usr/bin/env bash
# Runs an arm64 program under qemu-user with the sysroot's loader and
# libraries; Qt is told where the sysroot's plugins are, which it does not
# find by itself under the emulator.
# Usage: run-arm64.sh SYSROOT PROGRAM [ARGUMENT...]
sysroot=$1; shift
exec env QT_PLUGIN_PATH="$sysroot/usr/lib/aarch64-linux-gnu/qt6/plugins" qemu-aarch64 -L "$sysroot" "$@"
