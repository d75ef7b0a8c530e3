#!/usr/bin/env bash
# The release in DIST: every artefact of the version and nothing else, the
# checksums, the same bytes as a second release made elsewhere (OTHER_DIST),
# then the packages' and the zip's own checks; the arm64 package's programs
# run under qemu-user with the arm64 SYSROOT.
# Usage: release_test.sh DIST OTHER_DIST SYSROOT
set -euo pipefail
here=$(dirname "$0")
dist=$1 other=$2 sysroot=$3
fail() { echo "FAIL: $*"; exit 1; }

version=$("$here/../scripts/project-version.sh")
arch=$(dpkg --print-architecture)
expected=(SHA256SUMS "mpdemo-$version.tar.gz" "mpdemo_${version}_$arch.deb" "mpdemo_${version}_arm64.deb"
          "mpdemo-$version-win64.zip"
          'gmp_*.dsc' 'gmp_*.orig.tar.xz' 'gmp_*.debian.tar.xz'
          'mpfr4_*.dsc' 'mpfr4_*.orig.tar.xz' 'mpfr4_*.debian.tar.xz')
for pattern in "${expected[@]}"; do
  compgen -G "$dist/$pattern" >/dev/null || fail "dist has no $pattern"
done
[[ $(ls "$dist" | wc -l) -eq ${#expected[@]} ]] || fail "dist holds other files: $(ls "$dist")"
(cd "$dist" && sha256sum --check --quiet SHA256SUMS) || fail "SHA256SUMS does not match"
[[ $(wc -l <"$dist/SHA256SUMS") -eq $((${#expected[@]} - 1)) ]] || fail "SHA256SUMS leaves a file out"

# The same commit, built in another folder at another time, gives the same bytes.
[[ $(ls "$dist") == $(ls "$other") ]] || fail "the two releases hold different files"
different=0
for file in "$dist"/*; do
  cmp -s "$file" "$other/${file##*/}" && continue
  different=1
  echo "differs: ${file##*/}"
  diffoscope --text - "$file" "$other/${file##*/}" | head -n 200 || true
done
[[ $different -eq 0 ]] || fail "the release is not reproducible"
echo "ok: the release is complete, its checksums hold, and a second build gives the same bytes"

bash "$here/deb_package_test.sh" "$dist/mpdemo_${version}_$arch.deb"
qemu=("$here/../scripts/run-arm64.sh" "$sysroot")
bash "$here/deb_package_test.sh" "$dist/mpdemo_${version}_arm64.deb" "${qemu[@]}"
bash "$here/arm64_smoke_test.sh" "$dist/mpdemo_${version}_$arch.deb" "$dist/mpdemo_${version}_arm64.deb" "${qemu[@]}"
bash "$here/windows_zip_test.sh" "$dist/mpdemo-$version-win64.zip"
