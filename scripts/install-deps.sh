#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking need;
# with --run, only what building and running the program need (the README's
# run command). Does nothing when they are all there.
# Usage: install-deps.sh [--run]
set -euo pipefail

# What building and running the two programs need: the tools and libraries
# of debian/control's Build-Depends (not debhelper, which only the package's
# build calls), and Qt's Wayland platform.
to_run=(
  cmake g++ make pkgconf              # build
  libgmp-dev libmpfr-dev              # the two libraries on show
  qt6-base-dev                        # the dialog's window system on Linux
  qt6-wayland                         # the dialog in a Wayland session
  libwayland-dev                      # asks a Wayland compositor whether it draws the frame
  llvm clang                          # llvm-rc compiles the resource script, through clang's preprocessor
  fonts-liberation                    # metric-compatible Arial for the dialog font
  nlohmann-json3-dev                  # mpdemo-cli --json
  libgtest-dev                        # the build's own tests, which its configuration finds
)
packages=(
  "${to_run[@]}"
  ccache                              # the test command's builds, shared by every clone of the machine
  libclang-rt-dev                     # clang's libFuzzer and sanitizer runtimes, for the fuzz target
  libbenchmark-dev                    # benchmarks
  libxcb1-dev                         # the start-up benchmark watches the X display
  xvfb xdotool x11-utils openbox      # the end-to-end run of the dialog under a virtual display
  dbus-bin at-spi2-core python3-gi gir1.2-atspi-2.0  # the dialog through a screen reader's interface
  dbus-x11                            # ... on a bus that dbus-launch started for the display
  qt6-gtk-platformtheme               # the GTK desktops' theme, under which the accessible tree is tested
  weston xwayland                     # ... tested under weston, with and without XWayland
  locales                             # the German-locale test compiles de_DE privately
  g++-mingw-w64-x86-64-posix          # the Windows program and its compile check
  dpkg-dev patch m4 zip               # GMP and MPFR for Windows, from Debian's sources; the zip
  groff-base                          # the man page's check
  clang-format                        # the code's layout check
  wine64 fonts-wine                   # the Windows program's tests; Wine draws its title bars with these fonts
  unzip appstream                     # the release's checks: the zip, the AppStream data
)
# Installed without their recommendations: hundreds of packages the release
# does not need, and qemu-user's would register it with binfmt machine-wide.
without_recommends=(
  debhelper                           # the Debian package, by dpkg-buildpackage
  lintian devscripts                  # its checks (devscripts has hardening-check)
  diffoscope-minimal                  # what differs when the release is not reproducible
  g++-aarch64-linux-gnu qemu-user     # the arm64 build, its tests run under emulation
  mmdebstrap                          # the clean Debian 12 and 13 roots that a newcomer's set-up is tried in
  autopkgtest                         # the installed package's own test (debian/tests), in that root
  reprotest disorderfs faketime locales-all  # Debian's rebuild with its default variations
  orca                                # the screen reader the dialog is read with (speech off)
  gir1.2-gtk-3.0                      # the GTK dialog the screen reader benchmark holds it against
  fluxbox                             # a second window manager, one that honours the frame's Motif hints
)

missing() {  # missing PACKAGE...: those not installed
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      echo "$package"
  done
}
if [[ ${1:-} == --run ]]; then
  packages=("${to_run[@]}") without_recommends=()
fi
mapfile -t missing_packages < <(missing "${packages[@]}")
mapfile -t missing_tools < <(missing "${without_recommends[@]}")
[[ ${#missing_packages[@]} -eq 0 && ${#missing_tools[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
# Each download says its name as it comes (apt's "Get:" lines), a sign of
# life through hundreds of megabytes; the unpacking is quiet.
apt_get=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y)
install() {  # [OPTION...] PACKAGE...
  "${apt_get[@]}" -q --download-only install "$@" | grep -E '^(Get:|Need to get|After this)| newly installed' || true
  "${apt_get[@]}" -qq install "$@"
}
echo "Installing: ${missing_packages[*]} ${missing_tools[*]}"
"${sudo[@]}" apt-get update -qq
[[ ${#missing_packages[@]} -eq 0 ]] || install "${missing_packages[@]}"
[[ ${#missing_tools[@]} -eq 0 ]] || install --no-install-recommends "${missing_tools[@]}"
