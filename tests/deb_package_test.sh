#!/usr/bin/env bash
# The Debian package of the release: what lintian and hardening-check say of
# it, its AppStream data, whether apt accepts it on this machine, and whether
# the programs unpacked into a scratch root run from there. A package for
# another architecture runs its programs through EMULATOR (run-arm64.sh
# SYSROOT, say); apt cannot install it here, so that check is left out.
# Usage: deb_package_test.sh DEB [EMULATOR...]
set -euo pipefail
deb=$(realpath "$1"); shift
run=("$@")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
echo "package: $(basename "$deb")"

# Errors and warnings fail; what lintian reports as information is shown.
# The package's overrides are for the lintian of the release it is made for;
# Debian 12's knows no appstream-metadata-validation-failed, and calls an
# override of it an alien tag.
suppressed=()
lintian-explain-tags appstream-metadata-validation-failed >/dev/null 2>&1 || suppressed=(--suppress-tags alien-tag)
lintian --fail-on error,warning --display-info "${suppressed[@]}" "$deb" || fail "lintian reports errors or warnings"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in fonts-liberation libgmp10 libmpfr6 libqt6widgets6; do
  grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
# The dialog as a Wayland client needs Qt's Wayland plugin, which is not a dependency.
[[ $(dpkg-deb -f "$deb" Recommends) == *qt6-wayland* ]] ||
  fail "Recommends lacks qt6-wayland: $(dpkg-deb -f "$deb" Recommends)"

# What apt would do with it on this machine: install it, with nothing broken.
architecture=$(dpkg-deb -f "$deb" Architecture)
if [[ $architecture == "$(dpkg --print-architecture)" ]]; then
  simulated=$(apt-get install --simulate -o Debug::NoLocking=1 "$deb" 2>&1) ||
    fail "apt refuses the package: $simulated"
  grep -q "^Inst mpdemo " <<<"$simulated" || grep -q "mpdemo is already the newest" <<<"$simulated" ||
    fail "apt would not install it: $simulated"
  echo "ok: apt would install it"
fi

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for file in usr/bin/mpdemo usr/bin/mpdemo-cli usr/share/applications/mpdemo.desktop \
            usr/share/doc/mpdemo/copyright usr/share/doc/mpdemo/changelog.Debian.gz \
            usr/share/man/man1/mpdemo.1.gz usr/share/man/man1/mpdemo-cli.1.gz; do
  [[ -e $root/$file ]] || fail "no /$file"
done
for size in 16 24 32 48 64 128 256; do
  [[ -e $root/usr/share/icons/hicolor/${size}x$size/apps/mpdemo.png ]] || fail "no ${size}px icon"
done

# The programs are of the architecture that the package is labelled with.
declare -A machine=([amd64]="Advanced Micro Devices X86-64" [arm64]="AArch64")
for program in "$root"/usr/bin/*; do
  readelf -h "$program" | grep -q -E "Machine:[[:space:]]+${machine[$architecture]}$" ||
    fail "${program##*/} is not a program for $architecture"
done

# Debian 12's start files (Scrt1.o, crti.o) carry no CET marks, so the linker
# marks no program built on it, and hardening-check's control-flow check,
# which reads that mark, cannot pass. Debian 13's hardening-check reads the
# arm64 mark (BTI, PAC) on every architecture's programs, so its branch
# protection check cannot pass on amd64. Every other check must; the
# protection itself is read from the code below. (On another architecture's
# programs, the objdump that it calls says on stderr that it cannot
# disassemble them.)
unmarked=(--nocfprotection)
help=$(hardening-check --help 2>&1 || true)
[[ $help != *--nobranchprotection* ]] || unmarked+=(--nobranchprotection)
hardening-check --quiet "${unmarked[@]}" "$root"/usr/bin/* 2>/dev/null || fail "hardening-check"
# The control-flow protection of the programs' own code, read from the code:
# landing pads (amd64), return addresses signed (arm64).
declare -A objdump=([amd64]=objdump [arm64]=aarch64-linux-gnu-objdump)
declare -A protection=([amd64]=endbr64 [arm64]=paciasp)
for program in "$root"/usr/bin/*; do
  pads=$("${objdump[$architecture]}" -d --no-show-raw-insn "$program" | grep -c -w "${protection[$architecture]}" || true)
  [[ $pads -gt 10 ]] || fail "${program##*/} has $pads ${protection[$architecture]} instructions: built without control-flow protection"
done

metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
[[ -f ${metainfo[0]} ]] || fail "no AppStream metainfo"
# The project has no homepage yet: appstreamcli 1.0 may say so, as
# information. Debian 12's knows no such issue, and refuses to override it.
overrides=(--override=url-homepage-missing=info)
probe=$(appstreamcli validate --no-net "${overrides[@]}" "${metainfo[0]}" 2>&1 || true)
[[ $probe != *"is not recognized"* ]] || overrides=()
appstreamcli validate --no-net "${overrides[@]}" "${metainfo[0]}" || fail "appstreamcli rejects ${metainfo[0]##*/}"
grep -q -F '<launchable type="desktop-id">mpdemo.desktop</launchable>' "${metainfo[0]}" ||
  fail "the metainfo does not name the desktop entry"
upstream_version=$(dpkg-deb -f "$deb" Version) && upstream_version=${upstream_version%-*}
grep -q -F "<release version=\"$upstream_version\"" "${metainfo[0]}" ||
  fail "the metainfo does not list the package's version as a release"
# One main category, so that menus list the program once.
main_categories=$(sed -n 's/^Categories=//p' "$root/usr/share/applications/mpdemo.desktop" | tr ';' '\n' |
  grep -c -x -E 'AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility' || true)
[[ $main_categories -eq 1 ]] || fail "the desktop entry names $main_categories main categories"

[[ $("${run[@]}" "$root/usr/bin/mpdemo-cli" factor 15 2>/dev/null) == 3 ]] || fail "mpdemo-cli factor 15"
"${run[@]}" "$root/usr/bin/mpdemo-cli" versions | grep -q "^MPFR Version: " || fail "mpdemo-cli versions"
code=0
env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$scratch" "${run[@]}" "$root/usr/bin/mpdemo" \
  >/dev/null 2>"$scratch/err" || code=$?
[[ $code -eq 1 ]] && grep -q "cannot open the display" "$scratch/err" ||
  fail "the unpacked mpdemo does not start (exit code $code): $(cat "$scratch/err")"

for page in mpdemo mpdemo-cli; do
  warnings=$(zcat "$root/usr/share/man/man1/$page.1.gz" | groff -man -ww -z 2>&1)
  [[ -z $warnings ]] || fail "the $page man page does not render cleanly: $warnings"
done
# The man page describes every option that --help lists.
for option in $("${run[@]}" "$root/usr/bin/mpdemo-cli" --help | grep -o -E '^  --[a-z]+'); do
  zcat "$root/usr/share/man/man1/mpdemo-cli.1.gz" | grep -q -F -- "\\-\\-${option#--}" ||
    fail "the man page does not describe $option"
done
echo "ok: the $architecture package passes lintian and hardening-check, and its programs run"
