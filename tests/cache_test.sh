#!/usr/bin/env bash
# The tests' cache (scripts/cache.sh): an entry is made once and then used as
# it is; one that changed, lost a file or was left half made is made again; a
# second run waits for the first's entry instead of making its own; pruning
# drops only the downloads that are no longer what they were, and only inside
# its folder; a cache folder that another user can write is not used, and a
# link planted as a lock is not followed.
set -uo pipefail
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MPDEMO_CACHE=$work/cache
source "$here/../scripts/cache.sh"
failures=0
check() {  # check WHAT COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

made=$work/made  # a line per time the maker ran
make_entry() {
  echo made >>"$made"
  echo "the libraries" >"$1/library"
  mkdir "$1/include" && echo "the header" >"$1/include/header"
  ln -s library "$1/link"
}
times_made() { [[ $(wc -l <"$made" 2>/dev/null || echo 0) -eq $1 ]]; }
holds_the_entry() { [[ $(<"$1/library") == "the libraries" && $(<"$1/include/header") == "the header" && $(readlink "$1/link") == library ]]; }

entry=$mpdemo_cache/libraries-$(cache_key "version 1")
cached "$entry" make_entry "$entry"
cached "$entry" make_entry "$entry"
check "an entry is made once, and used as it is the second time" times_made 1
check "it holds what its maker made" holds_the_entry "$entry"

other=$mpdemo_cache/libraries-$(cache_key "version 2")
check "another key names another entry" test "$other" != "$entry"

# Each kind of damage, then the entry is asked for again.
damage=(
  "echo changed >\"\$entry/library\""
  "rm \"\$entry/include/header\""
  "echo extra >\"\$entry/include/extra\""
  "ln -sfn elsewhere \"\$entry/link\""
  "rm \"\$entry/.seal\""
)
for step in "${damage[@]}"; do
  rm -f "$made"
  eval "$step"
  cached "$entry" make_entry "$entry"
  check "an entry is made again after: $step" times_made 1
  check "and holds what its maker made" holds_the_entry "$entry"
done

# A maker that fails ends its caller, as errexit has it, and leaves no seal.
half=$mpdemo_cache/half
(set -e; cached "$half" bash -c 'echo part >"$1/library"; exit 3' maker "$half"; echo "not reached")
check "a maker that fails ends its caller with its exit code" test $? -eq 3
rm -f "$made"
cached "$half" make_entry "$half"
check "an entry left half made is made again" times_made 1

# The second of two runs waits on the first's lock, then uses its entry.
shared=$mpdemo_cache/shared
slow_maker() {
  touch "$work/started"
  until [[ -f $work/go ]]; do sleep 0.05; done
  make_entry "$1"
}
rm -f "$made"
cached "$shared" slow_maker "$shared" &
first=$!
until [[ -f $work/started ]]; do sleep 0.05; done
cached "$shared" make_entry "$shared" &
second=$!
# The second waits on the lock, in flock; or, were there no lock, it would
# go on and end.
until pgrep -P "$second" -x flock >/dev/null || ! kill -0 "$second" 2>/dev/null; do
  sleep 0.05
done
touch "$work/go"
wait "$first" "$second"
check "of two runs at once the second waits for the first's entry, and makes none" times_made 1
check "which holds what its maker made" holds_the_entry "$shared"

# Downloads: the changed one is removed, for apt to fetch again; the rest stay.
downloads=$mpdemo_cache/downloads
mkdir -p "$downloads"
echo one >"$downloads/a_1.deb" && echo two >"$downloads/b_1.deb"
cache_seal "$downloads"
echo tampered >"$downloads/b_1.deb"
echo three >"$downloads/c_1.deb"
cache_prune "$downloads"
check "pruning removes the download that changed" test ! -e "$downloads/b_1.deb"
check "and keeps the ones that did not, and new ones" test -f "$downloads/a_1.deb" -a -f "$downloads/c_1.deb"

# A seal that names a file outside the folder: the file stays.
echo "keep me" >"$work/outside"
echo "$(printf '0%.0s' {1..64})  ./../../outside" >>"$downloads/.seal"
cache_prune "$downloads"
check "pruning removes nothing outside its folder, whatever the seal names" test -f "$work/outside"

# A lock planted as a link to a file elsewhere: refused, the file untouched.
planted=$mpdemo_cache/planted
echo "precious" >"$work/precious"
ln -s "$work/precious" "$planted.lock"
(cached "$planted" make_entry "$planted") 2>"$work/planted.err"
check "a lock that is a link is refused, and says so" grep -q "is a link" "$work/planted.err"
check "and the file it points to is untouched" test "$(<"$work/precious")" == precious

# A cache folder under one that others may write (not sticky): not used.
mkdir -p -m 700 "$work/open" && chmod 777 "$work/open"
said=$(MPDEMO_CACHE=$work/open/cache bash -c 'source "$1"; echo "cache: $mpdemo_cache"' _ \
  "$here/../scripts/cache.sh" 2>&1)
check "a cache under a folder others can write is not used, in one line ($said)" \
  grep -q "^mpdemo: not using the cache $work/open/cache: $work/open is not the user's own" <<<"$said"
check "and a folder of its own is used instead" bash -c '[[ $1 != *"cache: $2/open/cache"* ]]' _ "$said" "$work"
# Under /tmp, root's and sticky, a folder of the user's own is used.
tmp_own=$(mktemp -d -p /tmp)
said=$(MPDEMO_CACHE=$tmp_own/cache bash -c 'source "$1"; echo "cache: $mpdemo_cache"' _ \
  "$here/../scripts/cache.sh" 2>&1)
rm -rf "$tmp_own"
check "a cache in a folder of the user's own under /tmp is used ($said)" test "$said" == "cache: $tmp_own/cache"

[[ $failures -eq 0 ]]
