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
for file in README.txt LICENSE.txt licences/gmp/COPYING.LESSERv3.txt licences/mpfr/COPYING.LESSER.txt \
            licences/winpthreads/COPYING.txt licences/mingw-w64-crt/COPYING.txt; do
  [[ -f $scratch/$top/$file ]] || fail "no $top/$file"
done
grep -q "Permission is hereby granted" "$scratch/$top/licences/winpthreads/COPYING.txt" ||
  fail "the winpthreads notice lacks its MIT licence text"
# mingw-w64's C runtime: the Zope licence for the most of it, Lucent's for
# gdtoa and the printf code.
for words in "License: ZPL-2.1" "Files: mingw-w64-crt/gdtoa/*" "mingw-w64-crt/stdio/mingw_pformat.c" \
             "LUCENT DISCLAIMS ALL WARRANTIES"; do
  grep -q -F -- "$words" "$scratch/$top/licences/mingw-w64-crt/COPYING.txt" ||
    fail "the mingw-w64 runtime's notice lacks \"$words\""
done
while IFS= read -r file; do
  [[ $file == *.txt ]] || fail "$file: a text file without .txt"
  # Every line ends in CR LF: no LF without its CR.
  ! grep -q -v $'\r$' "$file" || fail "$file has lines without CRLF"
done < <(find "$scratch" -type f ! -name '*.exe')

# The zip's README names the source archive that comes with it.
version=${top#mpdemo-}; version=${version%-win64}
readme=$scratch/$top/README.txt
grep -q -F "mpdemo-$version.tar.gz" "$readme" || fail "the README does not name the source archive"
# What a Windows user needs from it: where it runs, what an unsigned program
# meets, how to check the download, and the libraries' own versions (those of
# the source packages that the Linux build uses too).
for words in "Windows 10" "Windows 11" "Windows protected your PC" "Run anyway" \
             "certutil -hashfile mpdemo-$version-win64.zip SHA256" "Get-FileHash" \
             "GMP $(pkg-config --modversion gmp)" "MPFR $(pkg-config --modversion mpfr)"; do
  grep -q -F -- "$words" "$readme" || fail "the README does not say \"$words\""
done

resources=$(x86_64-w64-mingw32-windres -i "$scratch/$top/mpdemo.exe" -O rc) ||
  fail "the resources of mpdemo.exe cannot be read"
versioninfo=$(sed -n '/VERSIONINFO/,/^END/p' <<<"$resources")
for field in FileDescription ProductName LegalCopyright OriginalFilename; do
  grep -q "VALUE \"$field\", \"[^\"]" <<<"$versioninfo" || fail "no $field in the version information"
done
# Windows shows the strings of the block that the translation entry names:
# block "LLLLCCCC" for language 0xLLLL and code page CCCC (hex).
block=$(sed -n -E '/StringFileInfo/,/VarFileInfo/s/^ *BLOCK "([0-9A-Fa-f]{8})"$/\1/p' <<<"$versioninfo")
read -r language codepage < <(sed -n -E 's/^ *VALUE "Translation", *(0x[0-9A-Fa-f]+), *([0-9]+)$/\1 \2/p' <<<"$versioninfo")
[[ -n $block && -n $language ]] || fail "no string block or translation entry in the version information"
[[ $((16#${block:0:4})) -eq $((language)) && $((16#${block:4:4})) -eq $codepage ]] ||
  fail "the version strings' block $block is not the translation entry's ($language, $codepage)"
for field in ProductVersion FileVersion; do
  grep -q -F "VALUE \"$field\", \"$version\"" <<<"$versioninfo" || fail "$field is not $version"
done
[[ $(x86_64-w64-mingw32-objdump -p "$scratch/$top/mpdemo.exe" | sed -n 's/^Time\/Date[[:space:]]*//p') == "Thu Jan  1 00:00:00 1970" ]] ||
  fail "mpdemo.exe has a time stamp"
echo "ok: the zip's text files are Windows text, and mpdemo.exe says what it is"
