#!/usr/bin/env bash
# The project on a clean Debian 12 or 13, as a newcomer meets it: a minbase
# root of that release with git alone, from the Debian archive that this
# machine's apt names, whatever release the machine runs; the checked-out
# commit cloned into /root/mpdemo there. First the Debian package is built
# there from its Build-Depends alone, kept in WORK/package-COMMIT/, and
# autopkgtest runs the package's own test of it, installed with what
# debian/tests/control names and nothing more. Then the root is put back to
# what it was, and in the clone come scripts/run.sh without a display, which
# installs what building and running need (the versions, a divisor of the
# default number and the 498 digits, exit 0; its output kept in WORK/run.out),
# scripts/install-deps.sh for the rest, and the release build with its suite,
# whose CTest report is copied to JUNIT_FILE; on Debian 13 the suite includes
# the desktop test, with GNOME Shell and KWin installed for it. Of unstable,
# which no newcomer runs, only the package and its autopkgtest: Debian builds
# it there.
# The root and its mounts live in a mount and PID namespace of this script's
# own: a run that is killed leaves nothing mounted and nothing running, and the
# root is removed when the script ends. What the root downloads is kept in
# the machine's test cache, for every clone's next run of this release; a
# package there that is no longer what was downloaded is fetched again. Run as
# root.
# Usage: clean_root.sh RELEASE WORK JUNIT_FILE [COMMAND]
#   RELEASE: 12, 13 or unstable
#   COMMAND: a shell command that runs in the clone instead of the release
#   build and its suite (./scripts/test.sh, say).
set -euo pipefail
top=$(realpath "$(dirname "$0")/..")
release=$1 work=$(realpath -m "$2") junit=$(realpath -m "$3") command=${4:-}
declare -A codenames=([12]=bookworm [13]=trixie [unstable]=sid)
codename=${codenames[$release]:-}
[[ -n $codename ]] || { echo "FAIL: no Debian $release here: the releases are ${!codenames[*]}"; exit 2; }
commit=$(git -C "$top" rev-parse HEAD)
root=$work/root

# The steps in the root; each one's output goes to WORK/STEP.log.
inside() {
  in_root() {  # in_root COMMAND: a shell command in the clone, as root, with no display
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      bash -c "cd /root/mpdemo && $1" </dev/null
  }
  step() {  # step NAME WHAT COMMAND
    local log=$work/$1.log code=0 start=$SECONDS
    in_root "$3" >"$log" 2>&1 || code=$?
    if [[ $code -eq 0 ]]; then echo "ok: $2 ($((SECONDS - start)) s)"; return 0; fi
    echo "FAIL: $2 (exit code $code); the end of $log:"
    # What a newcomer would look for first: a command that is not there.
    grep -E -i 'command not found|unable to find|: not found|no clang' "$log" | sort -u | head -n 5 |
      sed 's/^/  missing: /'
    tail -n 25 "$log" | sed 's/^/    /'
    return 1
  }

  # The root is a mount of its own, as a machine's / is: a mount namespace made
  # in it (the uid 65534 stage, this stage nested) can then be private.
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
  mount --bind "$archives" "$root/var/cache/apt/archives"
  cp /etc/resolv.conf "$root/etc/resolv.conf"

  # First, before anything else is installed: the package from a clean export,
  # with what its Build-Depends name and nothing more, as Debian would build it.
  # The newcomer's steps come next whether or not it builds.
  in_root "dpkg --get-selections" >"$root/root/selections"
  local package_built=0
  if step package "the package builds in a clean Debian $release root from its Build-Depends alone" \
    "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq ./ >/dev/null &&
     rm -rf /root/package && mkdir /root/package &&
     git archive --prefix=mpdemo/ HEAD | tar -x -C /root/package && chmod -R u+rw,go=rX /root/package &&
     cd /root/package/mpdemo && DEB_BUILD_OPTIONS=noddebs dpkg-buildpackage -us -uc -b"; then
    package_built=1
    mkdir -p "$work/package-$commit"
    cp "$root"/root/package/mpdemo_*.{deb,buildinfo} "$work/package-$commit/"
  fi
  # The package's own test (debian/tests) of it installed, as Debian runs it:
  # with the root's build tools gone, so that what the test needs comes from
  # its own Depends.
  if [[ $package_built -eq 1 ]]; then
    step autopkgtest "autopkgtest of the package built here, installed in the clean Debian $release root" \
      "$(restore_selections) && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends autopkgtest >/dev/null &&
       autopkgtest --timeout-test=600 /root/package/mpdemo_*.deb /root/package/mpdemo -- null"
  fi
  if [[ $release == unstable ]]; then
    [[ $package_built -eq 1 ]]
    return
  fi
  # The newcomer's root has nothing but git, as it had before the package.
  in_root "$(restore_selections)" >"$work/restore.log" 2>&1 ||
    { echo "FAIL: the root could not be put back to git alone; the end of $work/restore.log:"; tail -n 25 "$work/restore.log"; return 1; }
  # The README's run command first, from git alone: it installs what
  # building and running need, and no more.
  step run "scripts/run.sh installs what it needs and runs without a display" "./scripts/run.sh >/root/run.out"
  cp "$root/root/run.out" "$work/run.out"
  check_run_output "$root/root/run.out"
  step install-deps "scripts/install-deps.sh sets up a clean Debian $release" ./scripts/install-deps.sh
  # The desktops a newcomer on Debian 13 runs, for the desktop test (the
  # desktops label): GNOME Shell and KWin with KDE's style and platform theme,
  # GTK for a window that may be maximised, gdbus to ask the desktops.
  local suite=(ctest --test-dir build --output-on-failure -j "\$(nproc)" --output-junit /root/ctest.xml)
  if [[ $release == 13 ]]; then
    step desktops "GNOME Shell and KWin installed in the clean Debian 13 root, for the desktop test" \
      "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends gnome-shell \
       kwin-wayland kde-style-breeze plasma-integration xwayland libglib2.0-bin gir1.2-gtk-3.0 >/dev/null"
  else
    suite+=(-LE desktops)
  fi
  if [[ -n $command ]]; then
    step command "$command, in the clean root" "$command"
    [[ $package_built -eq 1 ]]
    return
  fi
  step release-build "the release build, warnings as errors" \
    "cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMPDEMO_WERROR=ON -DMPDEMO_WINDOWS_CHECK=ON &&
     cmake --build build -j \$(nproc)"
  # Its tests are counted from the CTest report, so a failure here is theirs.
  local code=0
  in_root "${suite[*]}" >"$work/ctest.log" 2>&1 || code=$?
  cp "$root/root/ctest.xml" "$junit"
  if [[ $code -ne 0 ]]; then
    echo "The release build's suite in the clean root failed; the end of $work/ctest.log:"
    tail -n 60 "$work/ctest.log" | sed 's/^/    /'
  fi
  [[ $code -eq 0 && $package_built -eq 1 ]]
}

# A shell command that removes every package the root did not have when it was
# made (their selections, kept in /root/selections).
restore_selections() {
  echo "dpkg --clear-selections && dpkg --set-selections </root/selections &&
        DEBIAN_FRONTEND=noninteractive apt-get -y -qq dselect-upgrade >/dev/null && apt-get -y -qq autoremove --purge >/dev/null"
}

# scripts/run.sh ends with the three version lines, the divisor and the digits.
check_run_output() {
  local out=$1 number digits
  number=$(sed -n -E 's/.*kDefaultNumberText = "([0-9]+)".*/\1/p' "$top/src/texts.h")
  digits=$(grep -v '^#' "$top/tests/data/pi_pow_1000.txt" | tr -d '\n')
  python3 - "$out" "$number" "$digits" <<'EOF' || return 1
import re, sys
lines = open(sys.argv[1]).read().splitlines()[-5:]
number, digits = int(sys.argv[2]), sys.argv[3]
forms = [r"MPFR Version: \d+(\.\d+)+", r"MPIR Version: \d+(\.\d+)+", r"GMP Compatible Version: \d+(\.\d+)+"]
ok = len(lines) == 5 and all(re.fullmatch(f, l) for f, l in zip(forms, lines))
ok = ok and lines[3].isdigit() and 1 < int(lines[3]) < number and number % int(lines[3]) == 0
ok = ok and lines[4] == digits
print("ok: scripts/run.sh prints the versions, a divisor of the default number and the 498 digits"
      if ok else "FAIL: scripts/run.sh printed, at its end:\n  " + "\n  ".join(lines))
sys.exit(0 if ok else 1)
EOF
}

if [[ ${CLEAN_ROOT_INSIDE:-} == 1 ]]; then
  inside
  exit
fi

[[ $(id -u) -eq 0 ]] || { echo "the clean root needs root (debootstrap, chroot, mounts): not run"; exit 77; }
# The Debian archive that this machine's apt names, as "deb URI SUITE
# COMPONENTS" lines for the release asked for: each suite of the machine's own
# release becomes that release's (bookworm-updates gives trixie-updates, and
# so on); backports and proposed updates are no part of a clean release, and
# unstable has neither updates nor security suites.
mapfile -t sources < <(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' \
  'Origin: Debian' 'Identifier: Packages' 'Target-Of: deb' |
  sort -u | awk -v codename="$codename" '
    $2 ~ /-(backports|proposed-updates)$/ {next}
    codename == "sid" && $2 ~ /-(updates|security)$/ {next}
    {suite = codename; if (match($2, /-(updates|security)$/)) suite = suite substr($2, RSTART)
     key = $1 " " suite; if (!index(parts[key] " ", " " $3 " ")) parts[key] = parts[key] " " $3}
    END {for (key in parts) print "deb " key parts[key]}' | LC_ALL=C sort)
[[ ${#sources[@]} -gt 0 ]] || { echo "FAIL: this machine's apt names no Debian archive"; exit 1; }

source "$top/scripts/cache.sh"
archives=$mpdemo_cache/debian-$codename/archives
export archives
# One run of a release at a time uses its packages.
mkdir -p "$archives" "$work"
cache_lock "$archives"
cache_prune "$archives"
rm -rf "$root"
trap 'rm -rf "$root"; cache_seal "$archives"' EXIT
rm -f "$junit"
# Unstable's Release file is valid for a week, and an archive that is a
# snapshot (as a mirror frozen for a test bed is) serves it expired; the
# signature is still checked. Stable releases' files do not expire.
apt_options=()
[[ $release != unstable ]] || apt_options=(--aptopt='Acquire::Check-Valid-Until "false"')
code=0
unshare --mount --pid --fork --kill-child --propagation private bash -c '
  set -euo pipefail
  root=$1 codename=$2; shift 2
  # The packages come from the cache, and what is downloaded goes there.
  mmdebstrap --quiet --variant=minbase --include=git --skip=download/empty,essential/unlink \
    --setup-hook="mkdir -p \"\$1/var/cache/apt/archives\" && mount --bind \"$archives\" \"\$1/var/cache/apt/archives\"" \
    --customize-hook="umount \"\$1/var/cache/apt/archives\"" "$codename" "$root" "$@" >/dev/null
' make_root "$root" "$codename" "${apt_options[@]}" "${sources[@]}" || code=$?
[[ $code -eq 0 ]] || { echo "FAIL: mmdebstrap could not make a Debian $release root (exit code $code)"; exit 1; }
git clone -q --no-hardlinks "$top" "$root/root/mpdemo"
git -C "$root/root/mpdemo" checkout -q --detach "$commit"
echo "ok: a Debian $release ($codename) minbase root with git alone, and the commit cloned into /root/mpdemo"
CLEAN_ROOT_INSIDE=1 unshare --mount --pid --fork --kill-child --propagation private \
  bash "$0" "$release" "$work" "$junit" "$command"
