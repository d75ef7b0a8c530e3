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
package=$(dpkg-parsechangelog -l "$here/../debian/changelog" -SVersion)
arch=$(dpkg --print-architecture)
expected=(SHA256SUMS "mpdemo-$version.tar.gz" "mpdemo_$version.orig.tar.gz"
          "mpdemo_$package.dsc" "mpdemo_$package.debian.tar.xz")
for architecture in "$arch" arm64; do
  expected+=("mpdemo_${package}_$architecture".{deb,buildinfo,changes})
done
expected+=("mpdemo-$version-win64.zip"
           'gmp_*.dsc' 'gmp_*.orig.tar.xz' 'gmp_*.debian.tar.xz'
           'mpfr4_*.dsc' 'mpfr4_*.orig.tar.xz' 'mpfr4_*.debian.tar.xz')
for pattern in "${expected[@]}"; do
  compgen -G "$dist/$pattern" >/dev/null || fail "dist has no $pattern"
done
[[ $(ls "$dist" | wc -l) -eq ${#expected[@]} ]] || fail "dist holds other files: $(ls "$dist")"
(cd "$dist" && sha256sum --check --quiet SHA256SUMS) || fail "SHA256SUMS does not match"
[[ $(wc -l <"$dist/SHA256SUMS") -eq $((${#expected[@]} - 1)) ]] || fail "SHA256SUMS leaves a file out"
[[ $(awk '{print $2}' "$dist/SHA256SUMS") == $(awk '{print $2}' "$dist/SHA256SUMS" | LC_ALL=C sort) ]] ||
  fail "SHA256SUMS is not in the C locale's order: $(awk '{print $2}' "$dist/SHA256SUMS" | tr '\n' ' ')"
# Both releases: the second was made under another umask.
odd_modes=$(find "$dist" "$other" -type f ! -perm 0644 -printf '%m %p\n')
[[ -z $odd_modes ]] || fail "files in dist that are not 0644: $odd_modes"
echo "ok: dist holds every artefact, listed in SHA256SUMS in the C locale's order, each 0644 in both releases"

# The tarball's and the zip's members carry the time of the changelog's entry,
# not the time the release was made, and modes that no umask chose.
epoch=$(dpkg-parsechangelog -l "$here/../debian/changelog" -STimestamp)
python3 - "$dist/mpdemo-$version.tar.gz" "$dist/mpdemo-$version-win64.zip" "$epoch" <<'PYTHON' ||
import sys, tarfile, time, zipfile
tarball, archive, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
wrong = []
for member in tarfile.open(tarball):
    mode = 0o755 if member.isdir() or member.mode & 0o100 else 0o644
    if member.mtime != epoch or member.mode != mode or (member.uid, member.gid) != (0, 0):
        wrong.append(f"{member.name}: time {member.mtime}, mode {member.mode:o}, owner {member.uid}:{member.gid}")
stamp = time.gmtime(epoch)[:6]
stamp = stamp[:5] + (stamp[5] // 2 * 2,)  # a zip keeps even seconds
for member in zipfile.ZipFile(archive).infolist():
    mode = (member.external_attr >> 16) & 0o777
    if member.date_time != stamp or mode != 0o644:
        wrong.append(f"{member.filename}: time {member.date_time}, mode {mode:o}")
print("\n".join(wrong[:20]))
sys.exit(1 if wrong else 0)
PYTHON
  fail "members of the tarball or the zip carry another time than the changelog's ($epoch) or another mode"
echo "ok: the tarball's and the zip's members carry the changelog's time and fixed modes"

# The source package: the release's own tarball as its upstream one, and
# what lintian says of it.
cmp -s "$dist/mpdemo-$version.tar.gz" "$dist/mpdemo_$version.orig.tar.gz" ||
  fail "mpdemo_$version.orig.tar.gz is not the release's mpdemo-$version.tar.gz"
! tar -tzf "$dist/mpdemo-$version.tar.gz" | grep -q "^mpdemo-$version/debian/" ||
  fail "the release's tarball carries the Debian packaging, which is the source package's own"
# Debian 12's lintian knows Standards-Versions up to 4.6.2, and warns of a
# newer one as unknown to it.
standards=$(sed -n 's/^Standards-Version: //p' "$here/../debian/control")
suppressed=()
grep -q -F "debian-policy ($standards." /usr/share/lintian/data/debian-policy/releases.json ||
  suppressed=(--suppress-tags newer-standards-version)
lintian --fail-on error,warning --display-info "${suppressed[@]}" "$dist/mpdemo_$package.dsc" ||
  fail "lintian reports errors or warnings in the source package"
echo "ok: the source package is made from the release's tarball, which has no debian/, and lintian passes it"

# The same commit, built in another folder, time zone and locale, gives the
# same bytes; a build's own record (.buildinfo, and the .changes that lists
# its checksums) differs only in the date of the build and the locale it
# records among its environment.
[[ $(ls "$dist") == $(ls "$other") ]] || fail "the two releases hold different files"
but_the_build_date() { grep -v -E '^Build-Date: |^ (LANG|LANGUAGE|LC_[A-Z]+)="|\.(buildinfo|changes)$' "$1"; }
different=0
for file in "$dist"/*; do
  name=${file##*/}
  case $name in
    *.buildinfo | *.changes | SHA256SUMS)
      diff <(but_the_build_date "$file") <(but_the_build_date "$other/$name") && continue ;;
    *) cmp -s "$file" "$other/$name" && continue ;;
  esac
  different=1
  echo "differs: $name"
  diffoscope --text - "$file" "$other/$name" | head -n 200 || true
done
[[ $different -eq 0 ]] || fail "the release is not reproducible"
echo "ok: its checksums hold, and a second build gives the same bytes"

bash "$here/deb_package_test.sh" "$dist/mpdemo_${package}_$arch.deb"
qemu=("$here/../scripts/run-arm64.sh" "$sysroot")
bash "$here/deb_package_test.sh" "$dist/mpdemo_${package}_arm64.deb" "${qemu[@]}"
# Both packages depend on the same libraries, and each with a lowest version
# on amd64 has one on arm64 too (its symbols may need another).
libraries_of() { dpkg-deb -f "$1" Depends | tr ',' '\n' | sed -E 's/^ *//; s/ \(.*//' | LC_ALL=C sort; }
versioned_of() { dpkg-deb -f "$1" Depends | tr ',' '\n' | sed -n -E 's/^ *([^ ]+) \(.*/\1/p' | LC_ALL=C sort; }
amd64_deb=$dist/mpdemo_${package}_$arch.deb arm64_deb=$dist/mpdemo_${package}_arm64.deb
[[ $(libraries_of "$amd64_deb") == $(libraries_of "$arm64_deb") &&
   -z $(LC_ALL=C comm -23 <(versioned_of "$amd64_deb") <(versioned_of "$arm64_deb")) ]] ||
  fail "the packages' Depends do not match, library by library:
  $arch: $(dpkg-deb -f "$amd64_deb" Depends)
  arm64: $(dpkg-deb -f "$arm64_deb" Depends)"
echo "ok: the arm64 package depends on the amd64 package's libraries, as precisely"
bash "$here/arm64_smoke_test.sh" "$dist/mpdemo_${package}_$arch.deb" "$dist/mpdemo_${package}_arm64.deb" "${qemu[@]}"
bash "$here/windows_zip_test.sh" "$dist/mpdemo-$version-win64.zip"
