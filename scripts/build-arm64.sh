#!/usr/bin/env bash
# Cross-builds the programs and their tests for 64-bit Arm Linux into
# build-arm64/: Debian's arm64 packages that they need are unpacked into a
# private sysroot (once per set of package versions), then Debian's cross
# compiler builds against it. Tests run under qemu-user from the sysroot
# (ctest --test-dir build-arm64). The machine stays as it was: no dpkg
# architecture is added and nothing is registered with binfmt.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
source scripts/private-apt.sh

out=$PWD/build-arm64
jobs=$(nproc)
# What the build, its tests and the programs load at run time.
packages=(libc6-dev libstdc++-12-dev libgmp-dev libmpfr-dev qt6-base-dev qt6-qpa-plugins qt6-wayland
          libgtest-dev nlohmann-json3-dev fonts-liberation)

private_apt_init "$out/apt" deb -o APT::Architecture=arm64 -o APT::Architectures::=arm64
"${private_apt[@]}" -qq update
# The packages and everything they depend on, as an empty arm64 system would
# get them; listed against an empty cache, where none is downloaded yet.
mkdir -p "$out/apt/listing/partial"
mapfile -t debs < <("${private_apt[@]}" -qq -o Dir::Cache::Archives="$out/apt/listing" --print-uris \
  --no-install-recommends install "${packages[@]}" | awk '{print $2}' | LC_ALL=C sort)
sysroot=$out/sysroot-$(printf '%s\n' "${debs[@]}" | sha256sum | cut -c1-16)

# Unpacked as dpkg would lay them out on a merged-/usr system; links that
# point to absolute paths are made relative, so that they stay in the sysroot.
make_sysroot() {
  "${private_apt[@]}" -qq --no-install-recommends --download-only -y install "${packages[@]}"
  rm -rf "$out"/sysroot-* && mkdir -p "$sysroot"/usr/{bin,sbin,lib}
  for dir in bin sbin lib; do ln -s "usr/$dir" "$sysroot/$dir"; done
  for deb in "${debs[@]}"; do
    dpkg-deb -x "$out/apt/cache/archives/$deb" "$sysroot"
  done
  find "$sysroot" -type l -lname '/*' | while read -r link; do
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$sysroot$(readlink "$link")")" "$link"
  done
  touch "$sysroot/complete"
}

if [[ ! -f $sysroot/complete ]]; then
  echo "Unpacking ${#debs[@]} arm64 packages into a sysroot (once per set of versions)"
  make_sysroot
fi
ln -sfn "$sysroot" "$out/sysroot"

cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DMPDEMO_ARM64_SYSROOT="$sysroot" \
  -DCMAKE_BUILD_TYPE=Release -DMPDEMO_WERROR=ON -DMPDEMO_WINDOWS_CHECK=OFF >/dev/null
cmake --build "$out" -j "$jobs"
