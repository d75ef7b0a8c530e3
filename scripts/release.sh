#!/usr/bin/env bash
# Makes the release of the commit checked out (HEAD, without uncommitted
# changes) in dist/, and nothing else there:
#   mpdemo-<version>.tar.gz          the source, git's files of the commit but debian/
#   mpdemo_<version>.orig.tar.gz     the same bytes, as the source package's upstream tarball
#   mpdemo_<package>.dsc, .debian.tar.xz
#                                    the source package (3.0 (quilt)), made by dpkg-buildpackage;
#                                    <package> is the changelog's version, <version>-<revision>
#   mpdemo_<package>_amd64.deb       built from that source by dpkg-buildpackage, with its
#                                    .buildinfo and .changes
#   mpdemo_<package>_arm64.deb       cross-built likewise, against an arm64 sysroot, with its
#                                    .buildinfo and .changes
#   mpdemo-<version>-win64.zip       built from that source by build-windows.sh
#   gmp_* and mpfr4_*                Debian's source packages of the GMP and MPFR in the exe
#   SHA256SUMS
# The same commit gives the same bytes, wherever and whenever it is built.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

version=$(scripts/project-version.sh)
package=$(dpkg-parsechangelog -SVersion)
if [[ ${package%-*} != "$version" ]]; then
  echo "FAIL: debian/changelog's version ($package) is not of the project's version ($version) in CMakeLists.txt"
  exit 1
fi
# Every time stamp in the artefacts is that of the changelog's entry, as
# dpkg-buildpackage takes it, which may not be later than the commit.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -STimestamp)
export SOURCE_DATE_EPOCH
if ((SOURCE_DATE_EPOCH > $(git log -1 --format=%ct))); then
  echo "FAIL: debian/changelog's entry ($(dpkg-parsechangelog -SDate)) is dated after the commit" \
       "($(git log -1 --format=%cD)); date it no later than the commit that makes the release"
  exit 1
fi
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
git archive --format=tar --prefix="mpdemo-$version/" HEAD | tar -x -C "$work"
source=$work/mpdemo-$version
# The modes git keeps, whatever the umask: the source package takes them from here.
chmod -R u+rw,go=rX "$source"
# Packed again from git's files, so that the members carry the changelog's
# time rather than the commit's, in name order, with fixed owners. The Debian
# packaging is not part of the project's own release: the source package
# carries it (debian.tar.xz) beside this tarball, as Debian asks of a
# project that publishes its own.
tar -c -C "$work" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
  --format=gnu --exclude="mpdemo-$version/debian" "mpdemo-$version" |
  gzip -9 -n >"$dist/mpdemo-$version.tar.gz"
# The release's own tarball is the source package's upstream one.
cp "$dist/mpdemo-$version.tar.gz" "$work/mpdemo_$version.orig.tar.gz"

echo "== the source package and the Debian package, by dpkg-buildpackage"
arch=$(dpkg --print-architecture)
(cd "$source" && DEB_BUILD_OPTIONS=noddebs run deb.log dpkg-buildpackage -us -uc)
cp "$work/mpdemo_$version.orig.tar.gz" "$work/mpdemo_$package".{dsc,debian.tar.xz} \
   "$work/mpdemo_${package}_$arch".{deb,buildinfo,changes} "$dist/"

echo "== the arm64 Debian package, cross-built by dpkg-buildpackage"
# The sysroot is made once per set of package versions, in the machine's cache.
sysroot=$(scripts/arm64-sysroot.sh)
(cd "$source" && MPDEMO_SYSROOT=$sysroot DEB_BUILD_OPTIONS=noddebs \
   run deb-arm64.log dpkg-buildpackage -us -uc -b -aarm64 -d)
cp "$work/mpdemo_${package}_arm64".{deb,buildinfo,changes} "$dist/"

echo "== the Windows zip, with GMP and MPFR from Debian's source packages"
# The libraries are cross-built once per version, in the machine's cache; with
# MPDEMO_RELEASE_OWN_LIBRARIES=1, anew in this checkout from the cache's
# source packages, so that their bytes are seen not to depend on the folder.
windows_deps=()
if [[ ${MPDEMO_RELEASE_OWN_LIBRARIES:-} == 1 ]]; then
  windows_deps=(MPDEMO_WINDOWS_DEPS_ROOT="$checkout/build-windows/deps"
                MPDEMO_WINDOWS_SOURCES_FROM="$(scripts/windows-deps.sh)/sources")
fi
(cd "$source" && run windows.log env "${windows_deps[@]}" scripts/build-windows.sh)
cp "$source/build-windows/mpdemo-$version-win64.zip" "$dist/"
cp "$source"/build-windows/deps/current/sources/{gmp,mpfr4}_*.{dsc,tar.xz} "$dist/"

# The same list, and the same modes, under any locale and umask.
chmod 0644 "$dist"/*
(cd "$dist" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort |
   xargs sha256sum -- >SHA256SUMS)
chmod 0644 "$dist/SHA256SUMS"
ls -l "$dist"
