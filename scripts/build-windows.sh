#!/usr/bin/env bash
# Builds the Windows program: GMP and MPFR for x86_64-w64-mingw32 from the
# Debian source packages of the versions the Linux build uses (once per pair
# of versions, under MPDEMO_WINDOWS_DEPS_ROOT if set; the source packages are
# copied from MPDEMO_WINDOWS_SOURCES_FROM if set, else downloaded), then
# build-windows/mpdemo.exe and build-windows/mpdemo-<version>-win64.zip.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
source scripts/private-apt.sh

out=$PWD/build-windows
# The native architecture's packages: on a multiarch machine an unqualified
# name lists one version per installed architecture.
arch=$(dpkg --print-architecture)
gmp_version=$(dpkg-query -W -f='${source:Version}' "libgmp-dev:$arch")
mpfr_version=$(dpkg-query -W -f='${source:Version}' "libmpfr-dev:$arch")
deps=${MPDEMO_WINDOWS_DEPS_ROOT:-$out/deps}/gmp-${gmp_version//[:~+]/_}-mpfr-${mpfr_version//[:~+]/_}
sources=$deps/sources
jobs=$(nproc)
export CC=x86_64-w64-mingw32-gcc-posix

fetch_sources() {
  mkdir -p "$sources"
  if [[ -n ${MPDEMO_WINDOWS_SOURCES_FROM:-} ]]; then
    # Another build's download of these versions, which apt checked then.
    cp "$MPDEMO_WINDOWS_SOURCES_FROM"/{gmp,mpfr4}_*.{dsc,tar.xz} "$sources/"
  else
    download_sources
  fi
  # dpkg-source has no keyring for the uploaders' signatures; apt has already
  # checked each file's hash against the signed index.
  rm -rf "$sources/gmp" "$sources/mpfr"
  (cd "$sources" && dpkg-source --skip-patches -x gmp_*.dsc gmp >extract.log 2>&1 &&
     dpkg-source --skip-patches -x mpfr4_*.dsc mpfr >>extract.log 2>&1)
}

download_sources() {
  private_apt_init "$deps/apt" deb-src
  # A source without deb-src indexes (a third-party one) must not stop the rest.
  "${private_apt[@]}" -qq update || echo "Some deb-src indexes could not be fetched; going on."
  # apt checks every file against the signed index of its source.
  (cd "$sources" && "${private_apt[@]}" -qq source --download-only \
     "gmp=$gmp_version" "mpfr4=$mpfr_version") ||
    { echo "FAIL: the archive does not serve all of Debian's source packages gmp $gmp_version and" \
           "mpfr4 $mpfr_version, which the Windows build is made from"; exit 1; }
}

# Debian's patches, but its doc-exclusion patch (it changes Makefile.am and
# configure.ac and wants autoreconf): the same change is made on the
# generated files instead, since the Debian tarball has no doc folder.
patch_sources() {
  local package=$1
  local series=$sources/$package/debian/patches/series
  [[ -f $series ]] || return 0
  { grep -v -E '^[[:space:]]*(#|$)' "$series" || true; } | while read -r name _; do
    if [[ $name == Exclude-doc-Makefile.patch ]]; then
      sed -i 's| doc/Makefile tune/Makefile| tune/Makefile|' "$sources/$package/configure"
      sed -i 's|^SUBDIRS = \(.*\) doc$|SUBDIRS = \1|' "$sources/$package/Makefile.in"
    else
      patch -d "$sources/$package" -p1 -s <"$sources/$package/debian/patches/$name"
    fi
  done
}

# The sources are named by relative paths: the file names that the libraries'
# assertions keep then do not depend on where the build ran.
build_libraries() {
  local prefix=$deps/prefix
  mkdir -p "$deps/build-gmp" "$deps/build-mpfr"
  # No -march: the program must run on any x86-64 processor.
  (cd "$deps/build-gmp" &&
     ../sources/gmp/configure --host=x86_64-w64-mingw32 --disable-shared --enable-static \
       --prefix="$prefix" CFLAGS="-O2 -pedantic -fomit-frame-pointer -m64 -mtune=generic" \
       >configure.log &&
     make -j "$jobs" >make.log && make install >install.log)
  (cd "$deps/build-mpfr" &&
     ../sources/mpfr/configure --host=x86_64-w64-mingw32 --disable-shared --enable-static \
       --prefix="$prefix" --with-gmp="$prefix" >configure.log &&
     make -j "$jobs" >make.log && make install >install.log)
}

if [[ ! -f $deps/complete ]]; then
  echo "Building GMP $gmp_version and MPFR $mpfr_version for Windows (once per version)"
  rm -rf "$deps"
  fetch_sources
  patch_sources gmp
  patch_sources mpfr
  build_libraries
  touch "$deps/complete"
fi
mkdir -p "$out/deps" && ln -sfn "$deps" "$out/deps/current"

cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DMPDEMO_WINDOWS_DEPS="$deps/prefix" \
  -DCMAKE_BUILD_TYPE=Release -DMPDEMO_WERROR=ON >/dev/null
cmake --build "$out" -j "$jobs"

# The zip: the program, a README, our licence and the libraries' licences;
# text files as Windows reads them. The same commit gives the same bytes:
# sorted members, the commit's time, fixed modes, no owners.
version=$(scripts/project-version.sh)
# The release's time: its changelog entry's or, in an unpacked release
# tarball, which has no debian/, the time that its files carry.
epoch=${SOURCE_DATE_EPOCH:-}
if [[ -z $epoch && -f debian/changelog ]]; then epoch=$(dpkg-parsechangelog -STimestamp); fi
epoch=${epoch:-$(stat -c %Y CMakeLists.txt)}
stage=$out/zip/mpdemo-$version-win64
rm -rf "$out/zip" && mkdir -p "$stage/licences/gmp" "$stage/licences/mpfr"
as_windows_text() { sed 's/\r*$/\r/' "$1" >"$2"; }
cp "$out/mpdemo.exe" "$stage/"
as_windows_text LICENSE "$stage/LICENSE.txt"
# The versions the libraries give themselves, beside Debian's.
gmp_upstream=$(sed -n -E 's/^#define __GNU_MP_VERSION(_MINOR|_PATCHLEVEL)? +([0-9]+)$/\2/p' \
  "$deps/prefix/include/gmp.h" | paste -sd.)
mpfr_upstream=$(sed -n -E 's/^#define MPFR_VERSION_STRING "(.*)"$/\1/p' "$deps/prefix/include/mpfr.h")
sed -e "s|@VERSION@|$version|g" -e "s|@GMP_VERSION@|$gmp_version|g" \
    -e "s|@MPFR_VERSION@|$mpfr_version|g" -e "s|@GMP_UPSTREAM@|$gmp_upstream|g" \
    -e "s|@MPFR_UPSTREAM@|$mpfr_upstream|g" -e "s|@GMP_DSC@|$(cd "$sources" && echo gmp_*.dsc)|g" \
    -e "s|@MPFR_DSC@|$(cd "$sources" && echo mpfr4_*.dsc)|g" res/README-windows.txt >"$out/zip/README"
as_windows_text "$out/zip/README" "$stage/README.txt"
for package in gmp mpfr; do
  for licence in "$sources/$package"/COPYING*; do
    as_windows_text "$licence" "$stage/licences/$package/$(basename "$licence").txt"
  done
done
# winpthreads and mingw-w64's C runtime (gdtoa and the printf code among it),
# linked in statically: their paragraphs of mingw-w64's Debian copyright file,
# and the licences they name. libgcc and libssp, linked in too, are under the
# GCC runtime exception, which asks for no notice.
# runtime_notice PATTERN: the paragraphs one of whose Files matches PATTERN.
runtime_notice() {
  awk -v RS= -v pattern="$1" '
    /^Files:/ { n = split($0, lines, "\n"); files = 1; hit = 0
                for (i = 1; i <= n; i++) {
                  line = lines[i]
                  if (i > 1 && line ~ /^[A-Za-z-]+:/) files = 0
                  if (files) { sub(/^Files:/, "", line); gsub(/^ +| +$/, "", line); if (line ~ pattern) hit = 1 }
                  if (line ~ /^License: /) { license = line; sub(/^License: /, "", license); licenses[NR] = license }
                }
                if (hit) { print; print ""; k = split(licenses[NR], names, / and | or /); for (j = 1; j <= k; j++) named[names[j]] = 1 } }
    /^License: / { name = $0; sub(/^License: /, "", name); sub(/\n.*/, "", name)
                   if (name in named) { print; print "" } }' /usr/share/doc/mingw-w64-x86-64-dev/copyright
}
mkdir -p "$stage/licences/winpthreads" "$stage/licences/mingw-w64-crt"
runtime_notice 'winpthreads' >"$out/zip/winpthreads"
runtime_notice '^[*]$|^mingw-w64-crt/' >"$out/zip/mingw-w64-crt"
as_windows_text "$out/zip/winpthreads" "$stage/licences/winpthreads/COPYING.txt"
as_windows_text "$out/zip/mingw-w64-crt" "$stage/licences/mingw-w64-crt/COPYING.txt"
find "$stage" -type d -exec chmod 755 {} + && find "$stage" -type f -exec chmod 644 {} +
find "$stage" -exec touch -h -d "@$epoch" {} +
rm -f "$out/mpdemo-$version-win64.zip"
(cd "$out/zip" && find "mpdemo-$version-win64" -type f | LC_ALL=C sort |
   TZ=UTC zip -q -X -D -@ "$out/mpdemo-$version-win64.zip")
echo "$out/mpdemo.exe"
echo "$out/mpdemo-$version-win64.zip"
