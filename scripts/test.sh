#!/usr/bin/env bash
# Runs every test, stage by stage: the code's layout; the package, the set-up
# and the release suite on clean Debian 12 and 13 roots, and the package on a
# clean unstable root; the Windows program under Wine; the
# release build (warnings are errors) with the Windows compile check; its CLI,
# job and dialog tests again as an ordinary user; mpdemo-cli built without Qt;
# the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer; the fuzz
# targets of the factor job and of the accessible surface for a bounded time;
# the suite cross-built for arm64 and run under qemu-user; the release made
# twice and checked; reprotest on its source package; the threaded tests under
# ThreadSanitizer.
# Each stage says its name when it starts, and again with its counts and time
# when it ends;
# its output goes to build-logs/STAGE.log and is shown only if it fails. The
# last line counts every test and check of every stage. A failed stage does not
# stop the later ones; the exit code is 1 if any stage failed.
# Usage: test.sh [STAGE...]   only the stages named (layout, clean_root,
#                             clean_root_13, package_unstable, ...)
#        test.sh --list       the stages' names
set -uo pipefail
wanted=" $* "
cd "$(dirname "$0")/.."

# The test builds compile through ccache, whose cache every clone shares: paths
# below the clone are hashed as relative ones, the clone's own place not at all.
source scripts/cache.sh
export CCACHE_DIR=$mpdemo_cache/ccache CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
through_ccache=(CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache)

configure() {  # configure DIR [cmake options...]
  local dir=$1; shift
  env "${through_ccache[@]}" cmake -S . -B "$dir" -DMPDEMO_WERROR=ON "$@" >/dev/null
}

build() {  # build DIR [cmake options...]
  configure "$@"
  cmake --build "$1" -j "$jobs"
}

# ---- counting: each helper knows the form of what it runs --------------------

# ctest_counted COMMAND...: a CTest run (COMMAND is ctest with its options, or
# a script that hands its options to ctest), counted from its JUnit report.
ctest_counted() {
  local report code=0
  report=$(mktemp -p "$logs" ctest-XXXX.xml)
  "$@" --output-junit "$report" || code=$?
  count_junit "$report" || echo "0 1 0" >>"$tally"
  return "$code"
}

# count_junit REPORT: CTest's JUnit report, counted; false when there is none.
count_junit() {
  [[ -s $1 ]] || return 1
  local field tests failures skipped disabled
  for field in tests failures skipped disabled; do
    printf -v "$field" '%s' "$(sed -n -E "0,/^\t?>/s/^\s*$field=\"([0-9]+)\".*/\1/p" "$1")"
  done
  tests=${tests:-0} failures=${failures:-0} skipped=${skipped:-0} disabled=${disabled:-0}
  echo "$((tests - failures - skipped - disabled)) $failures $((skipped + disabled))" >>"$tally"
  scripts/skip_reasons.py "$stage" "$1" >>"$skips"
}

# run_kept FILE COMMAND...: runs it, its output into the stage's log and FILE;
# its exit code.
run_kept() {
  local file=$1; shift
  "$@" 2>&1 | tee "$file"
  return "${PIPESTATUS[0]}"
}

# not_run REASON: a stage or script that cannot run here counts as skipped.
not_run() {
  echo "$*: not run"
  skipped_because "$*"
}

# skipped_because REASON: one skip of the stage, and why.
skipped_because() {
  echo "0 0 1" >>"$tally"
  echo "$stage: $*" >>"$skips"
}

# gtest_counted COMMAND...: a GoogleTest program, counted from its last lines.
gtest_counted() {
  local out code=0
  out=$(mktemp -p "$logs")
  run_kept "$out" "$@" || code=$?
  if [[ $code -eq 77 ]]; then skipped_because "$(tail -n 1 "$out")"; return 0; fi
  # Brief output (--gtest_brief) names each failure but counts only the rest.
  local ran passed skipped failed
  ran=$(sed -n -E 's/^\[==========\] ([0-9]+) tests? from .* ran\..*/\1/p' "$out")
  passed=$(sed -n -E 's/^\[  PASSED  \] ([0-9]+) tests?\.$/\1/p' "$out")
  skipped=$(sed -n -E 's/^\[  SKIPPED \] ([0-9]+) tests?(\.|, listed below:)$/\1/p' "$out")
  if [[ -z $ran ]]; then  # it ended before its summary
    ran=1 passed=0 skipped=0
  fi
  failed=$((ran - ${passed:-0} - ${skipped:-0}))
  echo "${passed:-0} ${failed:-0} ${skipped:-0}" >>"$tally"
  # Each skip's place and message: "FILE:LINE: Skipped", then the message.
  awk -v stage="$stage" 'skip { print stage ": " place ": " $0; skip = 0 }
    / Skipped$/ { place = $1; sub(/:$/, "", place); sub(/.*\//, "", place); skip = 1 }' "$out" >>"$skips"
  return "$code"
}

# checks_counted COMMAND...: a script whose checks each say "ok: ..." or
# "FAIL: ..."; exit code 77 after one line: it cannot run here.
checks_counted() {
  local out code=0
  out=$(mktemp -p "$logs")
  run_kept "$out" "$@" || code=$?
  if [[ $code -eq 77 ]]; then skipped_because "$(tail -n 1 "$out")"; return 0; fi
  echo "$(grep -c '^ok: ' "$out") $(grep -c '^FAIL: ' "$out") 0" >>"$tally"
  return "$code"
}

# ---- what the kernel gives: tried, not guessed from where this runs ----------

# kernel_lacks FEATURE...: the first of the features that this machine (a
# chroot, a container, an ordinary user) does not give, said in words;
# nothing when it gives them all.
kernel_lacks() {
  local feature probe
  for feature in "$@"; do
    case $feature in
      mounts)  # a mount namespace of its own, and mounts in it
        probe=$(mktemp -d)
        unshare --mount --propagation private mount -t tmpfs tmpfs "$probe" 2>/dev/null ||
          echo "a mount namespace with mounts of its own (unshare --mount, mount -t tmpfs)"
        rmdir "$probe" ;;
      pids)
        unshare --pid --fork --mount-proc true 2>/dev/null ||
          echo "a PID namespace of its own (unshare --pid --fork --mount-proc)" ;;
      chroot)
        chroot / true 2>/dev/null || echo "chroot" ;;
      uts)  # in a user namespace: reprotest varies the host name so
        unshare -r --uts true 2>/dev/null ||
          echo "a user namespace with a UTS namespace of its own (unshare -r --uts)" ;;
      fuse)
        probe=$(mktemp -d)
        mkdir "$probe/tree" "$probe/mount"
        if disorderfs --quiet "$probe/tree" "$probe/mount" >/dev/null 2>&1; then
          fusermount -u "$probe/mount"
        else
          echo "FUSE (/dev/fuse, for disorderfs)"
        fi
        rm -rf "$probe" ;;
    esac
  done | head -n 1
}

# needs_of_the_kernel STAGE-WORDS FEATURE...: false, after saying that the
# stage is not run and why, when a feature is missing.
needs_of_the_kernel() {
  local what=$1 missing; shift
  missing=$(kernel_lacks "$@")
  [[ -n $missing ]] || return 0
  not_run "$what needs $missing, which this machine does not give"
  return 1
}

# ---- the stages --------------------------------------------------------------

stage_layout() {
  checks_counted scripts/check-format.sh
}

# clean_root RELEASE: the newcomer's steps in a clean root of that Debian.
clean_root() {
  if [[ $(id -u) -eq 0 ]]; then
    needs_of_the_kernel "the clean root" mounts pids chroot || return 0
  fi
  checks_counted bash tests/clean_root.sh "$1" "build-clean-root/debian$1" "$logs/clean-root-$1.xml"
  count_junit "$logs/clean-root-$1.xml" || true
}
stage_clean_root() { clean_root 12; }
stage_clean_root_13() { clean_root 13; }
stage_package_unstable() { clean_root unstable; }

stage_windows() {
  env "${through_ccache[@]}" scripts/build-windows.sh
  ctest_counted scripts/test-windows.sh
}

# The release build in build/, with the Windows compile check; a stage that
# uses it makes it when it runs alone.
build_release_tree() {
  local windows_deps
  windows_deps=$(scripts/windows-deps.sh)
  build build -DCMAKE_BUILD_TYPE=Release -DMPDEMO_WINDOWS_CHECK=ON -DMPDEMO_WINDOWS_DEPS="$windows_deps/prefix"
}

stage_release_build() {
  build_release_tree
  ctest_counted ctest --test-dir build --output-on-failure -j "$jobs" -LE desktops
}

# Such a user may not raise a worker's priority; the programs must not mind.
stage_ordinary_user() {
  if [[ $(id -u) -ne 0 ]]; then
    not_run "the release build's tests ran as this ordinary user already"
    return 0
  fi
  needs_of_the_kernel "showing the clone to uid 65534" mounts || return 0
  build_release_tree
  local runtime suite code=0
  runtime=$(mktemp -d)
  chown 65534:65534 "$runtime"
  # Without the tests that CTest runs in other settings (a locale, Wayland,
  # KDE, the AddressSanitizer build).
  local elsewhere=-Leaks.*:Dialog.TimeTextKeepsItsPointUnderTheUsersLocale:Dialog.OnWayland*:Dialog.OnKde*
  for suite in cli_tests job_tests dialog_tests; do
    gtest_counted tests/as_ordinary_user.sh env HOME=/nonexistent QT_QPA_PLATFORM=offscreen \
      XDG_RUNTIME_DIR="$runtime" "build/tests/$suite" --gtest_brief=1 --gtest_filter="$elsewhere" || code=1
  done
  rm -rf "$runtime"
  return "$code"
}

stage_nogui() {
  build build-nogui -DMPDEMO_GUI=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON
  ctest_counted ctest --test-dir build-nogui --output-on-failure -j "$jobs"
}

stage_asan() {
  build build-asan -DMPDEMO_SANITIZE=address -DMPDEMO_WINDOWS_CHECK=OFF
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest_counted ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE desktops
}

# The two fuzz targets alone are built; they share nothing, and run side by side.
stage_fuzz() {
  local factor code=0
  CC=clang CXX=clang++ configure build-fuzz -DMPDEMO_FUZZ=ON -DBUILD_TESTING=OFF
  cmake --build build-fuzz -j "$jobs" --target factor_fuzz accessible_fuzz
  checks_counted tests/fuzz/run_fuzz.sh build-fuzz/tests/fuzz/factor_fuzz 60 &
  factor=$!
  checks_counted dbus-run-session -- tests/fuzz/run_accessible_fuzz.sh \
    build-fuzz/tests/fuzz/accessible_fuzz 60 || code=$?
  wait "$factor" || code=$?
  return "$code"
}

stage_arm64() {
  env "${through_ccache[@]}" scripts/build-arm64.sh
  ctest_counted ctest --test-dir build-arm64 --output-on-failure -j "$jobs" -LE desktops
}

stage_release() {
  # A second clone of the same commit, deeper in the tree, in another time
  # zone, locale and umask, made side by side with the first: none of these
  # may show in the bytes. It shares what cannot depend on its place (the
  # arm64 sysroot, the downloaded sources) and builds GMP and MPFR for Windows
  # anew.
  local twin=build-reproduce/mpdemo first code=0
  rm -rf build-reproduce && git clone -q --no-hardlinks . "$twin"
  git -C "$twin" checkout -q --detach "$(git rev-parse HEAD)"
  scripts/release.sh &
  first=$!
  (cd "$twin" && umask 0002 && TZ=Pacific/Kiritimati LC_ALL=en_US.UTF-8 MPDEMO_RELEASE_OWN_LIBRARIES=1 \
     scripts/release.sh) || code=$?
  wait "$first" || code=$?
  [[ $code -eq 0 ]]
  # Its arm64 dialog is clicked where the release build's dialog table says.
  build_release_tree
  MPDEMO_DIALOG_TABLE=$PWD/build/dialog_table.tsv \
    checks_counted tests/release_test.sh dist "$twin/dist" "$(scripts/arm64-sysroot.sh)"
  checks_counted tests/source_package_test.sh
}

# The package that the clean root of this machine's Debian built from its
# Build-Depends alone, against the release's; either is made here if its stage
# has not run.
stage_clean_root_package() {
  if [[ $(id -u) -ne 0 ]]; then
    not_run "the clean root that builds the package to compare needs root"
    return 0
  fi
  # The package that the clean root of this commit built, if it did.
  clean_root_deb() {
    compgen -G "build-clean-root/debian$(. /etc/os-release && echo "$VERSION_ID")/package-$(git rev-parse HEAD)/mpdemo_*_$(dpkg --print-architecture).deb" | head -n 1
  }
  local deb
  compgen -G 'dist/mpdemo_*.dsc' >/dev/null || scripts/release.sh
  deb=$(clean_root_deb || true)
  if [[ -z $deb ]]; then  # not in a condition: errexit holds in the clean root's stage
    "stage_$host_clean_root"
    deb=$(clean_root_deb || true)
  fi
  [[ -n $deb ]] || { not_run "this machine's Debian has no clean root here to build the package in"; return 0; }
  checks_counted tests/clean_root_package_test.sh dist "$deb"
}

# Debian's own rebuild check on the release's source package: two builds, the
# second with reprotest's default variations, compared. Not user_group: it
# needs a second build user and sudo rights, which a test does not add to
# the machine.
stage_reprotest() {
  if [[ $(id -u) -ne 0 ]]; then
    not_run "reprotest varies the host name in a namespace of its own, which needs root"
    return 0
  fi
  needs_of_the_kernel reprotest uts fuse || return 0
  # The release's source package, made here when the release stage has not run.
  compgen -G 'dist/mpdemo_*.dsc' >/dev/null || scripts/release.sh
  rm -rf build-reprotest && mkdir build-reprotest
  dpkg-source -x dist/mpdemo_*.dsc build-reprotest/source >/dev/null
  # The package's own tests change none of its bytes, which are what reprotest
  # compares; its varied build has fewer CPUs and would run them at length.
  DEB_BUILD_OPTIONS=nocheck checks_counted bash -c 'reprotest --vary=-user_group --store-dir=build-reprotest/out build-reprotest/source -- null &&
    echo "ok: reprotest finds the package reproducible under its default variations" ||
    { echo "FAIL: reprotest finds the package not reproducible (its report is above)"; exit 1; }'
}

stage_tsan() {
  # The threaded tests' program alone is built.
  configure build-tsan -DMPDEMO_SANITIZE=thread -DMPDEMO_WINDOWS_CHECK=OFF
  cmake --build build-tsan -j "$jobs" --target thread_tests
  # ThreadSanitizer's shadow memory needs a fixed address layout on kernels with
  # high mmap randomisation; setarch -R turns randomisation off for this run.
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest_counted setarch "$(uname -m)" -R ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threaded
}

# ---- running them --------------------------------------------------------------

# Each stage, its title, and the stages whose folders it reads (a stage that
# is not asked for is not waited for). Stages that share no folder run side by
# side, as many at a time as the cores allow; each one's build uses a share of
# the cores.
stages=(clean_root clean_root_13 package_unstable asan arm64 windows release_build layout
        ordinary_user nogui fuzz tsan release reprotest clean_root_package)
declare -A titles=(
  [layout]="the code's layout"
  [clean_root]="a clean Debian 12 root: the README's set-up, run and release suite"
  [clean_root_13]="a clean Debian 13 root: the same"
  [package_unstable]="the package in a clean Debian unstable root, and its autopkgtest"
  [windows]="Windows program (mingw-w64), tested under Wine"
  [release_build]="release build"
  [ordinary_user]="the CLI, job and dialog tests as an ordinary user (uid 65534)"
  [nogui]="mpdemo-cli alone, without Qt (the server build)"
  [asan]="AddressSanitizer + UndefinedBehaviorSanitizer"
  [fuzz]="Fuzzing the factor job and the accessible surface (60 s each)"
  [arm64]="arm64: cross-built, its tests under qemu-user"
  [release]="the release, made twice in two folders at two times, and its artefacts"
  [reprotest]="reprotest, Debian's rebuild with its variations, on the source package"
  [clean_root_package]="the package built in this Debian's clean root, against the release's"
  [tsan]="ThreadSanitizer (threaded tests)")
# The clean root of this machine's release builds the package that the
# release's is compared with.
host_clean_root=clean_root
[[ $(. /etc/os-release && echo "$VERSION_ID") != 13 ]] || host_clean_root=clean_root_13
declare -A reads=([ordinary_user]="release_build" [release]="release_build" [reprotest]="release"
                  [clean_root_package]="release $host_clean_root")
side_by_side=$((2 + $(nproc) / 5))
jobs=$(( $(nproc) * 2 / side_by_side ))
((jobs >= 2)) || jobs=2

for name in "${stages[@]}"; do
  [[ -n ${titles[$name]} ]] || { echo "no title for stage $name"; exit 1; }
done
if [[ $wanted == " --list " ]]; then
  printf '%s\n' "${stages[@]}"
  exit 0
fi
for name in $wanted; do
  [[ -n ${titles[$name]:-} ]] || { echo "no stage $name; the stages are: ${stages[*]}"; exit 1; }
done

scripts/install-deps.sh || exit 1

logs=$PWD/build-logs
rm -rf "$logs" && mkdir -p "$logs"
skips=$logs/skips  # a line per skip: STAGE: TEST: REASON
: >"$skips"
# Qt wants a runtime folder of the user's own, and says so on stderr without one.
export XDG_RUNTIME_DIR=$logs/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
asked() { [[ $wanted == "  " || $wanted == *" $1 "* ]]; }

# report NAME CODE SECONDS: the stage's title, counts and time, and the end of
# its log if it failed; its skips go to the list of skips.
report() {
  local name=$1 code=$2 took=$3 log=$logs/$1.log passed=0 failed=0 skipped=0 p f s
  while read -r p f s; do
    passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
  done <"$logs/$name.tally"
  if [[ $code -ne 0 && $failed -eq 0 ]]; then  # it failed before a test could
    failed=1
    echo "0 1 0" >>"$logs/$name.tally"
  fi
  echo "== ${titles[$name]}"
  printf '   %d passed, %d failed, %d skipped in %d min %02d s\n' \
    "$passed" "$failed" "$skipped" $((took / 60)) $((took % 60))
  if [[ $code -ne 0 ]]; then
    echo "${titles[$name]}" >>"$logs/failed-stages"
    echo "   FAILED (exit code $code); what failed, from $log:"
    # The failing tests' and compilers' own lines first, then the log's end
    # without the build's progress lines.
    grep -E -A 8 'FAIL|\*\*\*Failed|\[  FAILED  \]|error:|Error [0-9]+' "$log" | head -n 120 |
      sed 's/^/   | /'
    echo "   the end of $log:"
    grep -v -E '^\[ *[0-9]+%\] (Building|Linking|Built target)|^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' \
      "$log" | tail -n 60 | sed 's/^/   | /'
  fi
}

declare -A state=() started=() pid_stage=()
for name in "${stages[@]}"; do
  if asked "$name"; then state[$name]=waiting; : >"$logs/$name.tally"; fi
done
: >"$logs/failed-stages"
ready() {
  local other
  for other in ${reads[$1]:-}; do
    [[ ${state[$other]:-done} == done ]] || return 1
  done
}
running=0
while :; do
  for name in "${stages[@]}"; do
    ((running < side_by_side)) || break
    [[ ${state[$name]:-} == waiting ]] && ready "$name" || continue
    # In the background, so that errexit holds inside the stage.
    (stage=$name tally=$logs/$name.tally; set -euo pipefail; "stage_$name") >"$logs/$name.log" 2>&1 </dev/null &
    pid_stage[$!]=$name started[$name]=$SECONDS state[$name]=running
    echo "-> ${titles[$name]}: started"
    running=$((running + 1))
  done
  ((running > 0)) || break
  code=0
  wait -n -p finished "${!pid_stage[@]}" || code=$?
  name=${pid_stage[$finished]}
  unset "pid_stage[$finished]"
  state[$name]=done running=$((running - 1))
  report "$name" "$code" $((SECONDS - ${started[$name]}))
done

passed=0 failed=0 skipped=0
while read -r p f s; do
  passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
done < <(cat "$logs"/*.tally)
if [[ -s $skips ]]; then
  echo "Skipped:"
  sed 's/^/   /' "$skips"
fi
# On a CI machine, which the set-up gave everything it installs, a skip is a
# failure unless the machine's own limits made it: a privilege, a kernel
# feature, what qemu-user can emulate.
machine_limits='root|ordinary user|namespace|unshare|FUSE|qemu|emulator|may not|cannot read|no thread to be had'
if [[ ${CI:-} == true ]]; then
  avoidable=$(grep -c -v -E "$machine_limits" "$skips" || true)
  if ((avoidable > 0)); then
    echo "Failed on a CI machine: $avoidable skips that it should have run:"
    grep -v -E "$machine_limits" "$skips" | sed 's/^/   /'
    failed=$((failed + avoidable))
    echo "CI: skips that the set-up should have avoided" >>"$logs/failed-stages"
  fi
fi
if [[ -s $logs/failed-stages ]]; then
  echo "Failed stages: $(sed 's/.*/"&"/' "$logs/failed-stages" | paste -sd' ')"
fi
echo "Total: $passed passed, $failed failed, $skipped skipped"
[[ ! -s $logs/failed-stages ]]
