#!/usr/bin/env bash
# Builds the Windows program against GMP and MPFR built for it from Debian's
# source packages (scripts/windows-deps.sh, once per version): its
# build-windows/mpdemo.exe and build-windows/mpdemo-<version>-win64.zip.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
out=$PWD/build-windows
jobs=$(nproc)
deps=$(scripts/windows-deps.sh)
sources=$deps/sources
{ read -r gmp_version && read -r mpfr_version; } <"$deps/versions"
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
