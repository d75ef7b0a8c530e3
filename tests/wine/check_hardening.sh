#!/usr/bin/env bash
# The Windows program's own code is built with the stack protector and
# _FORTIFY_SOURCE. Usage: check_hardening.sh WINE FORTIFY_PROBE_EXE MPDEMO_MAP
set -euo pipefail
wine=$1 probe=$2 map=$3
fail() { echo "FAIL: $*"; exit 1; }

# The stack protector alone would stop it too, but only after the copy.
output=$("$wine" "$probe" 2>&1) && fail "the probe's overflow went unchecked: $output"
grep -q "^stopped by exception" <<<"$output" && ! grep -q "^copied" <<<"$output" ||
  fail "the probe's copy was not checked before it was made: $output"
echo "ok: the program's flags stop an overflowing copy"

# The link map names, under each archive member, the object it was linked for:
# one of the program's libraries, or of its own objects.
grep -A1 -F 'libssp.a(ssp.o)' "$map" | grep -q -E '(libmpdemo_[a-z]+|CMakeFiles/mpdemo\.dir/objects)\.a\(' ||
  fail "no object of the program asks for the stack checks"
echo "ok: the program's objects are stack-protected"
