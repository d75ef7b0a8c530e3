# Cross-building for 64-bit Arm Linux with Debian's cross compiler.
# MPDEMO_ARM64_SYSROOT: the arm64 packages unpacked into a folder
# (scripts/arm64-sysroot.sh makes it); tests run under qemu-user from there.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_SYSROOT ${MPDEMO_ARM64_SYSROOT})
# The sysroot's place stays out of the debug information, and so out of the
# programs' build ids: the same source gives the same bytes wherever it is.
set(CMAKE_C_FLAGS_INIT "-ffile-prefix-map=${MPDEMO_ARM64_SYSROOT}=")
set(CMAKE_CXX_FLAGS_INIT "-ffile-prefix-map=${MPDEMO_ARM64_SYSROOT}=")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config must see the arm64 libraries alone, never this machine's.
set(ENV{PKG_CONFIG_LIBDIR} ${MPDEMO_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${MPDEMO_ARM64_SYSROOT}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${MPDEMO_ARM64_SYSROOT})
# This machine's pkg-config, which the lines above point at the sysroot; not
# the arm64 wrapper that a Debian package build names, which only an arm64
# pkgconf installs.
set(PKG_CONFIG_EXECUTABLE pkg-config CACHE FILEPATH "pkg-config for the sysroot" FORCE)
# Qt's build tools (moc and the rest) are this machine's.
set(QT_HOST_PATH /usr)

# Programs run under qemu-user from the sysroot.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/run-arm64.sh ${MPDEMO_ARM64_SYSROOT})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MPDEMO_ARM64_SYSROOT)
