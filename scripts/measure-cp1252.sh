#!/usr/bin/env bash
# Measures under Wine how an ANSI window's text is converted to and from code
# page 1252 (WideCharToMultiByte and MultiByteToWideChar with no flags, which
# allow Windows' best fit), and writes the table the Linux dialog converts
# with. Run it from the checkout after ./scripts/build-windows.sh (which makes
# the Wine prefix): ./scripts/measure-cp1252.sh
set -euo pipefail
out=src/platform/qt/cp1252_table.inc
wine=/usr/lib/wine/wine64
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/measure.c" <<'C'
#include <windows.h>
#include <stdio.h>
int main(void)
{
    /* Every character above U+007F that has a byte, but for U+00A0 to U+00FF
       when each is its own byte. */
    printf("constexpr CharacterByte kCp1252FromUnicode[] = {\n");
    for (unsigned c = 0x80; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        WCHAR wide = (WCHAR)c;
        char out[4];
        BOOL usedDefault = FALSE;
        int n = WideCharToMultiByte(1252, 0, &wide, 1, out, sizeof out, NULL, &usedDefault);
        if (n == 1 && !usedDefault && !(c >= 0xA0 && c <= 0xFF && (unsigned char)out[0] == c))
            printf("    {0x%04X, 0x%02X},\n", c, (unsigned char)out[0]);
    }
    printf("};\n\nconstexpr char16_t kCp1252HighBytes[32] = {\n");
    for (unsigned b = 0x80; b <= 0x9F; ++b) {
        char in = (char)b;
        WCHAR wide = 0;
        MultiByteToWideChar(1252, 0, &in, 1, &wide, 1);
        printf("    0x%04X,\n", wide);
    }
    printf("};\n");
    return 0;
}
C
x86_64-w64-mingw32-gcc -O1 -o "$work/measure.exe" "$work/measure.c"
{
  echo "// Code page 1252 as Wine $("$wine" --version | sed 's/^wine-//') converts an ANSI window's text, measured"
  echo "// by scripts/measure-cp1252.sh: {character, byte} for each character above"
  echo "// U+007F that has a byte (best fit included), in order, but for U+00A0 to"
  echo "// U+00FF where each is its own byte; then the characters of the bytes 0x80"
  echo "// to 0x9F."
  WINEPREFIX=$PWD/build-windows/wine WINEDEBUG=-all "$wine" "$work/measure.exe" | tr -d '\r'
} >"$out"
echo "wrote $out ($(grep -c '^    {' "$out") characters)"
