#!/usr/bin/env bash
# Makes the arm64 sysroot that the cross build and the arm64 package build
# against, and prints its path: Debian's arm64 packages that they need,
# unpacked into a folder under ROOT (by default the machine's test cache, which
# every clone shares), once per set of package versions, from a private apt
# state there. ROOT is locked while this runs. The machine stays as it was: no
# dpkg architecture is added. Beside the files, SYSROOT/libraries/PACKAGE
# holds each library package's symbols file and shlibs entries, from which the
# package's dependencies are named.
# Usage: arm64-sysroot.sh [ROOT]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/private-apt.sh
source scripts/cache.sh
out=$(realpath -m "${1:-$mpdemo_cache/arm64}")
# What the build, its tests and the programs load at run time; the C++
# library is the cross compiler's.
cross_gcc=$(aarch64-linux-gnu-g++ -dumpversion | cut -d. -f1)
packages=(libc6-dev "libstdc++-$cross_gcc-dev" libgmp-dev libmpfr-dev qt6-base-dev libwayland-dev qt6-qpa-plugins qt6-wayland
          libgtest-dev nlohmann-json3-dev fonts-liberation)

# Unpacked as dpkg would lay them out on a merged-/usr system; links that
# point to absolute paths are made relative, so that they stay in the sysroot.
make_sysroot() {
  # apt takes a download of the right size as it is: the seal of the downloads
  # finds one that has changed since.
  cache_prune "$out/apt/cache/archives"
  "${private_apt[@]}" -qq --no-install-recommends --download-only -y install "${packages[@]}"
  cache_seal "$out/apt/cache/archives"
  rm -rf "$out"/sysroot-* && mkdir -p "$sysroot"/usr/{bin,sbin,lib}
  for dir in bin sbin lib; do ln -s "usr/$dir" "$sysroot/$dir"; done
  for deb in "${debs[@]}"; do
    dpkg-deb --fsys-tarfile "$out/apt/cache/archives/$deb" | tar -x --keep-directory-symlink -C "$sysroot"
  done
  find "$sysroot" -type l -lname '/*' | while read -r link; do
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$sysroot$(readlink "$link")")" "$link"
  done
  for deb in "${debs[@]}"; do
    add_library_tree "$out/apt/cache/archives/$deb"
  done
}

# A library package's symbols file and shlibs entries, in a tree of its own
# with links to its libraries, laid out as a package being built is:
# dpkg-shlibdeps -S finds them from the library's place there, and names the
# versions that the symbols a program uses need.
add_library_tree() {
  local deb=$1 tree file library
  tree=$sysroot/libraries/$(dpkg-deb -f "$deb" Package)
  mkdir -p "$tree/DEBIAN"
  for file in symbols shlibs; do
    dpkg-deb --ctrl-tarfile "$deb" | { tar -xO "./$file" 2>/dev/null || true; } |
      grep -v '^udeb:' >"$tree/DEBIAN/$file" || true
    [[ -s $tree/DEBIAN/$file ]] || rm "$tree/DEBIAN/$file"
  done
  if [[ -z $(ls "$tree/DEBIAN") ]]; then
    rm -r "$tree"
    return 0
  fi
  dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n -E 's|^\./(.*\.so(\.[0-9]+)*)$|\1|p' |
    while read -r library; do
      mkdir -p "$tree/$(dirname "$library")"
      ln -s "$(realpath -m --relative-to="$tree/$(dirname "$library")" "$sysroot/$library")" "$tree/$library"
    done
}

# The package list, from indexes fetched anew, names the sysroot; one that is
# not whole is made again.
sysroot_of_the_day() {
  private_apt_init "$out/apt" deb -o APT::Architecture=arm64 -o APT::Architectures::=arm64
  "${private_apt[@]}" -qq update
  # The packages and everything they depend on, as an empty arm64 system would
  # get them; listed against an empty cache, where none is downloaded yet.
  mkdir -p "$out/apt/listing/partial"
  mapfile -t debs < <("${private_apt[@]}" -qq -o Dir::Cache::Archives="$out/apt/listing" --print-uris \
    --no-install-recommends install "${packages[@]}" | awk '{print $2}' | LC_ALL=C sort)
  # Named by the packages and by this script, which lays them out.
  sysroot=$out/sysroot-$({ printf '%s\n' "${debs[@]}"; cat "$0"; } | sha256sum | cut -c1-16)
  if ! cache_whole "$sysroot"; then
    echo "Unpacking ${#debs[@]} arm64 packages into a sysroot (once per set of versions)" >&2
    make_sysroot >&2
    cache_seal "$sysroot"
  fi
  ln -sfn "$sysroot" "$out/sysroot"
  echo "$sysroot"
}
cache_locked "$out/state" sysroot_of_the_day
