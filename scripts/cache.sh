# What the tests make or download once per machine, kept outside the clone and
# shared by every clone of the user: the Windows build's GMP and MPFR, the
# arm64 sysroot, the clean roots' packages. Each entry is a folder named by a
# key of what it holds; a run holds its lock while it checks or makes it. An
# entry is sealed with a list of its files' hashes and checked against it on
# use: one that does not match is made again.
# Source this file, then:
#   cache_key TEXT...          16 hex digits naming what an entry holds
#   cached DIR MAKER...        DIR, made by MAKER in it while empty, unless it
#                              is whole already
#   cache_prune DIR            removes DIR's files that are not what its seal
#                              says (for a folder of downloads that apt fills)
#   cache_seal DIR             seals DIR as it is now
#   cache_locked DIR COMMAND...  COMMAND under DIR's lock
mpdemo_cache=${MPDEMO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/mpdemo}

# What another user can write, they can plant: a library for the release, a
# link where a lock is opened. The cache is used only where its folder and
# each folder above it belong to the user (or root) and no one else can write
# them, but for a sticky folder of root's such as /tmp. The first folder that
# fails, or none.
cache_not_own() {
  local path mode owner
  path=$(realpath -m -- "$1")
  while :; do
    if [[ -e $path ]]; then
      read -r mode owner < <(stat -c '%a %u' -- "$path")
      local others_write=$(( 8#$mode & 8#022 )) roots_sticky=0
      [[ $owner == 0 ]] && (( 8#$mode & 8#1000 )) && roots_sticky=1
      if [[ $owner != "$(id -u)" && $owner != 0 ]] || (( others_write && !roots_sticky )); then
        echo "$path"
        return
      fi
    fi
    [[ $path == / ]] && return
    path=$(dirname -- "$path")
  done
}
if untrusted=$(cache_not_own "$mpdemo_cache") && [[ -n $untrusted ]]; then
  echo "mpdemo: not using the cache $mpdemo_cache: $untrusted is not the user's own; what the tests make is kept in a new folder for this run" >&2
  mpdemo_cache=$(mktemp -d)
  export MPDEMO_CACHE=$mpdemo_cache
fi
unset untrusted

cache_key() {
  printf '%s\n' "$@" | sha256sum | cut -c1-16
}

# Every file's hash and every link's target, in a fixed order.
cache_listing() {
  (cd "$1" && find . -type f ! -name '.seal*' -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum &&
     find . -type l -printf '%p -> %l\n' | LC_ALL=C sort)
}

cache_seal() {
  cache_listing "$1" >"$1/.seal.new" && mv "$1/.seal.new" "$1/.seal"
}

cache_whole() {
  [[ -f $1/.seal ]] && cmp -s "$1/.seal" <(cache_listing "$1")
}

# An entry's lock is a folder beside it, opened to read: nothing is written
# through it, and a link there is refused rather than followed.
cache_lock() {  # DIR: locks it; $cache_lock_fd is the descriptor to close
  local lock
  mkdir -p "$(dirname "$1")"
  [[ -f $1.lock && ! -L $1.lock ]] && rm -f "$1.lock"  # a lock file of an earlier version
  mkdir -p "$1.lock"
  if [[ -L $1.lock ]]; then
    echo "mpdemo: $1.lock is a link, not the cache's lock" >&2
    return 1
  fi
  exec {lock}<"$1.lock"
  flock "$lock"
  cache_lock_fd=$lock
}

# Neither runs its command in a condition, so that the caller's errexit holds
# in it; a maker that fails ends the caller and leaves its entry unsealed.
cache_locked() {
  local dir=$1 lock code; shift
  cache_lock "$dir"
  lock=$cache_lock_fd
  "$@"
  code=$?
  exec {lock}>&-
  return "$code"
}

cached() {
  local dir=$1 lock; shift
  cache_lock "$dir"
  lock=$cache_lock_fd
  if ! cache_whole "$dir"; then
    rm -rf "$dir" && mkdir -p "$dir"
    "$@"
    cache_seal "$dir"
  fi
  exec {lock}>&-
}

# Only a file of the folder itself, as the seal names them ("./name"): a name
# that climbs out (../) or a link's target is never removed.
cache_prune() {
  local dir=$1 file
  [[ -f $dir/.seal ]] || return 0
  (cd "$dir" && grep -v ' -> ' .seal | sha256sum -c --quiet 2>/dev/null || true) |
    sed -n -E 's/^(.*): FAILED( open or read)?$/\1/p' | while read -r file; do
      if [[ $file == ./* && /$file/ != */../* && ! -L $dir/$file ]]; then rm -f -- "$dir/$file"; fi
    done
}
