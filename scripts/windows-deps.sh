#!/usr/bin/env bash
# Builds GMP and MPFR for x86_64-w64-mingw32 from the Debian source packages
# of the versions the Linux build uses, and prints the folder that holds them
# (prefix/; sources/ with the source packages and their licences; versions,
# Debian's versions of the two). Made once per versions, compiler and these
# steps, in the machine's test cache or under MPDEMO_WINDOWS_DEPS_ROOT if set;
# the source packages are copied from MPDEMO_WINDOWS_SOURCES_FROM if set, else
# downloaded.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/private-apt.sh
source scripts/cache.sh
# The native architecture's packages: on a multiarch machine an unqualified
# name lists one version per installed architecture.
arch=$(dpkg --print-architecture)
gmp_version=$(dpkg-query -W -f='${source:Version}' "libgmp-dev:$arch")
mpfr_version=$(dpkg-query -W -f='${source:Version}' "libmpfr-dev:$arch")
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

# The versions, the compiler and the steps below name the folder.
make_libraries() {
  echo "Building GMP $gmp_version and MPFR $mpfr_version for Windows (once per version)" >&2
  {
    fetch_sources
    patch_sources gmp
    patch_sources mpfr
    build_libraries
  } >&2
  rm -rf "$deps/apt" "$deps/build-gmp" "$deps/build-mpfr"
  printf '%s\n' "$gmp_version" "$mpfr_version" >"$deps/versions"
}
key=$(cache_key "$gmp_version" "$mpfr_version" "$("$CC" -v 2>&1 | tail -n 1)" \
  "$(declare -f fetch_sources download_sources patch_sources build_libraries make_libraries)")
deps=${MPDEMO_WINDOWS_DEPS_ROOT:-$mpdemo_cache/windows}/gmp-${gmp_version//[:~+]/_}-mpfr-${mpfr_version//[:~+]/_}-$key
sources=$deps/sources
cached "$deps" make_libraries
echo "$deps"
