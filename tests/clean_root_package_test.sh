#!/usr/bin/env bash
# The package that a clean root of this machine's Debian built from its
# Build-Depends alone against the release's package in DIST. Built with the
# same packages, it has the same bytes. The clean root takes the archive's
# newest packages, which this machine may not have yet: then its programs must
# still be the same but for their build ids, which hash the debug information
# (and with it the headers' lines) too.
# Usage: clean_root_package_test.sh DIST CLEAN_ROOT_DEB
set -euo pipefail
here=$(dirname "$0")
dist=$1 clean_root_deb=$2
fail() { echo "FAIL: $*"; exit 1; }
package=$(dpkg-parsechangelog -l "$here/../debian/changelog" -SVersion)
arch=$(dpkg --print-architecture)
release_deb=$dist/mpdemo_${package}_$arch.deb
toolchain_of() { sed -n '/^Installed-Build-Depends:/,/^[A-Z]/s/^ //p' "$1"; }
newer=$(LC_ALL=C comm -23 <(toolchain_of "${clean_root_deb%.deb}.buildinfo" | LC_ALL=C sort) \
                          <(toolchain_of "$dist/mpdemo_${package}_$arch.buildinfo" | LC_ALL=C sort))
if cmp -s "$clean_root_deb" "$release_deb"; then
  echo "ok: the package built in a clean root from its Build-Depends alone has the release's bytes"
elif [[ -z $newer ]]; then
  diffoscope --text - "$clean_root_deb" "$release_deb" | head -n 200 || true
  fail "the package built in a clean root from its Build-Depends, with this machine's packages, differs from the release's"
else
  without_build_ids() {  # DEB DIR: its files and control, ELF build ids and debug links taken out
    dpkg-deb -R "$1" "$2"
    rm "$2/DEBIAN/md5sums"
    find "$2" -type f -exec sh -c 'head -c 4 "$1" | grep -q ELF' _ {} \; -print |
      xargs -r -n 1 objcopy --remove-section=.note.gnu.build-id --remove-section=.gnu_debuglink \
        --remove-section=.gnu_debugaltlink
  }
  scratch=$(mktemp -d)
  without_build_ids "$clean_root_deb" "$scratch/clean-root"
  without_build_ids "$release_deb" "$scratch/release"
  diff -r "$scratch/clean-root" "$scratch/release" >/dev/null || {
    diffoscope --text - "$clean_root_deb" "$release_deb" | head -n 200 || true
    fail "the package built in a clean root from its Build-Depends differs from the release's in more than its build ids"
  }
  rm -rf "$scratch"
  echo "ok: the package built in a clean root from its Build-Depends alone has the release's files and code;" \
       "only its build ids differ, as the clean root has newer packages: $(tr '\n' ' ' <<<"$newer" | cut -c1-200)"
fi
