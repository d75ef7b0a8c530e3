#!/usr/bin/env bash
# What release.sh and dpkg-source do with a tree that is not a release's:
# release.sh refuses, before it builds anything, a commit that its changelog
# entry does not fit; and dpkg-source -b of a working tree that the builds
# have filled packs none of their folders. Each case is a clone of HEAD in a
# scratch folder.
set -euo pipefail
top=$(realpath "$(dirname "$0")/..")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
version=$("$top/scripts/project-version.sh")

clone() {  # clone NAME: a clone of HEAD, its path
  git clone -q --no-hardlinks "$top" "$scratch/$1"
  git -C "$scratch/$1" checkout -q --detach "$(git -C "$top" rev-parse HEAD)"
  echo "$scratch/$1"
}

# refused NAME WORDS CHANGE: a commit made with CHANGE (a shell command in the
# clone) makes release.sh say WORDS and stop, with nothing built.
refused() {
  local tree out code=0
  tree=$(clone "$1")
  (cd "$tree" && eval "$3")
  out=$(cd "$tree" && scripts/release.sh 2>&1) || code=$?
  [[ $code -ne 0 && $out == *"$2"* ]] || fail "release.sh took $1 (exit code $code): $(tail -n 3 <<<"$out")"
  [[ ! -e $tree/build-release && ! -e $tree/dist ]] || fail "release.sh built something for $1"
  echo "ok: release.sh refuses $1 before it builds anything"
}
git_commit='git -c user.name=test -c user.email=test@example.invalid commit -q --allow-empty'
a_day_before=$(($(dpkg-parsechangelog -l "$top/debian/changelog" -STimestamp) - 86400))
refused "a commit dated before its changelog entry" "is dated after the commit" \
  "GIT_COMMITTER_DATE=@$a_day_before $git_commit -m earlier --date=@$a_day_before"
refused "a changelog entry of another version than CMakeLists.txt's" "is not of the project's version" \
  "sed -i '1s/($version-/(9$version-/' debian/changelog && $git_commit -a -m other-version"

# A working tree after the builds: dpkg-source -b beside the release's
# upstream tarball packs debian/ alone, with no patch for the build folders.
tree=$(clone working-tree)
for folder in build build-arm64 build-clean-root build-windows build-reproduce dist; do
  mkdir -p "$tree/$folder/sub"
  echo text >"$tree/$folder/notes.txt"
  head -c 64 /dev/urandom >"$tree/$folder/sub/object.o"
done
git -C "$tree" archive --format=tar --prefix="mpdemo-$version/" HEAD -- . ':(exclude)debian' |
  gzip -n >"$scratch/mpdemo_$version.orig.tar.gz"
(cd "$scratch" && dpkg-source -b working-tree >"$scratch/source.log" 2>&1) ||
  fail "dpkg-source -b of a working tree with build folders: $(tail -n 5 "$scratch/source.log")"
debian_tar=("$scratch"/mpdemo_*.debian.tar.xz)
outside=$(tar -tJf "${debian_tar[0]}" | grep -v '^debian/' || true)
[[ -z $outside ]] || fail "the source package carries files beyond debian/: $outside"
patches=$(tar -tJf "${debian_tar[0]}" | grep '^debian/patches/' || true)
[[ -z $patches ]] || fail "the source package patches the upstream tarball: $patches"
echo "ok: dpkg-source -b of a working tree with build folders packs none of them"
