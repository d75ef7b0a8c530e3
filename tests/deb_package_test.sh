#!/usr/bin/env bash
# The Debian package: cpack builds it from this build folder; apt must accept
# it as it stands (its dependencies resolve), and the programs unpacked into
# a scratch root must run from there. Usage: deb_package_test.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null)
deb=$(ls "$scratch"/out/mpdemo_*_amd64.deb)
echo "package: $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in fonts-liberation libgmp10 libmpfr6 libqt6widgets6; do
  grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed"
done

# What apt would do with it on this machine: install it, with nothing broken.
simulated=$(apt-get install --simulate -o Debug::NoLocking=1 "$deb" 2>&1) ||
  fail "apt refuses the package: $simulated"
grep -q "^Inst mpdemo " <<<"$simulated" || grep -q "mpdemo is already the newest" <<<"$simulated" ||
  fail "apt would not install it: $simulated"

dpkg-deb -x "$deb" "$scratch/root"
for file in usr/bin/mpdemo usr/bin/mpdemo-cli usr/share/applications/mpdemo.desktop \
            usr/share/doc/mpdemo/copyright usr/share/man/man1/mpdemo-cli.1; do
  [[ -e $scratch/root/$file ]] || fail "no /$file"
done
for size in 16 24 32 48 64 128 256; do
  [[ -e $scratch/root/usr/share/icons/hicolor/${size}x$size/apps/mpdemo.png ]] || fail "no ${size}px icon"
done
[[ $("$scratch/root/usr/bin/mpdemo-cli" factor 15 2>/dev/null) == 3 ]] || fail "mpdemo-cli factor 15"
"$scratch/root/usr/bin/mpdemo-cli" versions | grep -q "^MPFR Version: " || fail "mpdemo-cli versions"
code=0
env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$scratch" "$scratch/root/usr/bin/mpdemo" \
  >/dev/null 2>"$scratch/err" || code=$?
[[ $code -eq 1 ]] && grep -q "cannot open the display" "$scratch/err" ||
  fail "the unpacked mpdemo does not start (exit code $code): $(cat "$scratch/err")"
warnings=$(groff -man -ww -z "$scratch/root/usr/share/man/man1/mpdemo-cli.1" 2>&1)
[[ -z $warnings ]] || fail "the man page does not render cleanly: $warnings"
# The man page describes every option that --help lists.
for option in $("$scratch/root/usr/bin/mpdemo-cli" --help | grep -o -E '^  --[a-z]+'); do
  grep -q -F -- "\\-\\-${option#--}" "$scratch/root/usr/share/man/man1/mpdemo-cli.1" ||
    fail "the man page does not describe $option"
done
echo "ok: the package installs and its programs run"
