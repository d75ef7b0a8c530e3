#!/usr/bin/env bash
# Makes the release of the commit checked out (HEAD, without uncommitted
# changes) in dist/, and nothing else there:
#   mpdemo-<version>.tar.gz          the source, as git archive makes it
#   mpdemo_<version>_amd64.deb       built from that source by dpkg-buildpackage
#   mpdemo_<version>_arm64.deb       cross-built likewise, against an arm64 sysroot
#   mpdemo-<version>-win64.zip       built from that source by build-windows.sh
#   gmp_* and mpfr4_*                Debian's source packages of the GMP and MPFR in the exe
#   SHA256SUMS
# The same commit gives the same bytes, wherever and whenever it is built.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

version=$(scripts/project-version.sh)
# Every time stamp in the artefacts is the commit's.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
checkout=$PWD
work=$checkout/build-release
dist=$checkout/dist
rm -rf "$work" "$dist" && mkdir -p "$work" "$dist"

# run LOG COMMAND...: a step's output goes to its log, shown if the step fails.
run() {
  local log=$work/$1; shift
  "$@" >"$log" 2>&1 || { tail -n 40 "$log"; echo "FAIL: $* (the whole log: $log)"; exit 1; }
}

echo "== the source: mpdemo-$version.tar.gz"
git archive --format=tar --prefix="mpdemo-$version/" HEAD | gzip -9 -n >"$dist/mpdemo-$version.tar.gz"
tar -xzf "$dist/mpdemo-$version.tar.gz" -C "$work"
source=$work/mpdemo-$version

echo "== the Debian package, by dpkg-buildpackage"
(cd "$source" && DEB_BUILD_OPTIONS=noddebs run deb.log dpkg-buildpackage -us -uc -b)
cp "$work/mpdemo_${version}_$(dpkg --print-architecture).deb" "$dist/"

# What does not depend on where a release is made may come from another
# checkout, MPDEMO_RELEASE_CACHE: the arm64 sysroot, and the source packages
# of GMP and MPFR (the libraries are built anew here).
cache=${MPDEMO_RELEASE_CACHE:-$checkout}
windows_sources=()
[[ $cache == "$checkout" ]] ||
  windows_sources=(MPDEMO_WINDOWS_SOURCES_FROM="$cache/build-windows/deps/current/sources")

echo "== the arm64 Debian package, cross-built by dpkg-buildpackage"
# The sysroot is made once per set of package versions.
sysroot=$(scripts/arm64-sysroot.sh "$cache/build-arm64")
(cd "$source" && MPDEMO_SYSROOT=$sysroot DEB_BUILD_OPTIONS=noddebs \
   run deb-arm64.log dpkg-buildpackage -us -uc -b -aarm64 -d)
cp "$work/mpdemo_${version}_arm64.deb" "$dist/"

echo "== the Windows zip, with GMP and MPFR from Debian's source packages"
# The libraries are cross-built once per version, in this checkout's cache.
(cd "$source" && run windows.log env MPDEMO_WINDOWS_DEPS_ROOT="$checkout/build-windows/deps" \
   "${windows_sources[@]}" scripts/build-windows.sh)
cp "$source/build-windows/mpdemo-$version-win64.zip" "$dist/"
cp "$source"/build-windows/deps/current/sources/{gmp,mpfr4}_*.{dsc,tar.xz} "$dist/"

(cd "$dist" && sha256sum -- * >SHA256SUMS)
ls -l "$dist"
