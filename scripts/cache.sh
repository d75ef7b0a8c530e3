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

# Neither runs its command in a condition, so that the caller's errexit holds
# in it; a maker that fails ends the caller and leaves its entry unsealed.
cache_locked() {
  local dir=$1 lock code; shift
  mkdir -p "$(dirname "$dir")"
  exec {lock}>"$dir.lock"
  flock "$lock"
  "$@"
  code=$?
  exec {lock}>&-
  return "$code"
}

cached() {
  local dir=$1 lock; shift
  mkdir -p "$(dirname "$dir")"
  exec {lock}>"$dir.lock"
  flock "$lock"
  if ! cache_whole "$dir"; then
    rm -rf "$dir" && mkdir -p "$dir"
    "$@"
    cache_seal "$dir"
  fi
  exec {lock}>&-
}

cache_prune() {
  local dir=$1 file
  [[ -f $dir/.seal ]] || return 0
  (cd "$dir" && grep -v ' -> ' .seal | sha256sum -c --quiet 2>/dev/null || true) |
    sed -n -E 's/^(.*): FAILED( open or read)?$/\1/p' | while read -r file; do
      rm -f "$dir/$file"
    done
}
