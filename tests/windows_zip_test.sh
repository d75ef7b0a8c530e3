#!/usr/bin/env bash
# The Windows zip of the release: the program and text files that Windows
# reads as such, and the version information in the program.
# Usage: windows_zip_test.sh ZIP
set -euo pipefail
zip=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
echo "zip: $(basename "$zip")"

unzip -q "$zip" -d "$scratch"
top=$(basename "$zip" .zip)
[[ -f $scratch/$top/mpdemo.exe ]] || fail "no $top/mpdemo.exe"
for file in README.txt LICENSE.txt licences/gmp/COPYING.LESSERv3.txt licences/mpfr/COPYING.LESSER.txt; do
  [[ -f $scratch/$top/$file ]] || fail "no $top/$file"
done
while IFS= read -r file; do
  [[ $file == *.txt ]] || fail "$file: a text file without .txt"
  # Every line ends in CR LF: no LF without its CR.
  ! grep -q -v $'\r$' "$file" || fail "$file has lines without CRLF"
done < <(find "$scratch" -type f ! -name '*.exe')

# The zip's README names the source archive that comes with it.
version=${top#mpdemo-}; version=${version%-win64}
grep -q -F "mpdemo-$version.tar.gz" "$scratch/$top/README.txt" || fail "the README does not name the source archive"

resources=$(x86_64-w64-mingw32-windres -i "$scratch/$top/mpdemo.exe" -O rc) ||
  fail "the resources of mpdemo.exe cannot be read"
versioninfo=$(sed -n '/VERSIONINFO/,/^END/p' <<<"$resources")
for field in FileDescription ProductName LegalCopyright OriginalFilename; do
  grep -q "VALUE \"$field\", \"[^\"]" <<<"$versioninfo" || fail "no $field in the version information"
done
for field in ProductVersion FileVersion; do
  grep -q -F "VALUE \"$field\", \"$version\"" <<<"$versioninfo" || fail "$field is not $version"
done
[[ $(x86_64-w64-mingw32-objdump -p "$scratch/$top/mpdemo.exe" | sed -n 's/^Time\/Date[[:space:]]*//p') == "Thu Jan  1 00:00:00 1970" ]] ||
  fail "mpdemo.exe has a time stamp"
echo "ok: the zip's text files are Windows text, and mpdemo.exe says what it is"
