#!/usr/bin/env bash
# Runs COMMAND as an ordinary user (uid and gid 65534) in this checkout, at its
# own path. A checkout below a folder that such a user may not enter (a clone
# under /root, mode 0700) is shown to it in a mount namespace of its own: a
# tmpfs covers the highest such folder and holds just the path down to the
# checkout, which is bound back in place. Nothing outside that namespace
# changes. Run as root. Exits 77, after one line, when the user still cannot
# read the checkout (files made under umask 077, say).
# Usage: as_ordinary_user.sh COMMAND...
set -euo pipefail
top=$(realpath "$(dirname "$0")/..")
as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)

closed=""
dir=$top
while [[ $dir != / ]]; do
  dir=$(dirname "$dir")
  "${as_user[@]}" test -x "$dir" || closed=$dir
done

# shellcheck disable=SC2016  # expanded by the inner shell
exec unshare --mount --propagation private bash -c '
  set -euo pipefail
  top=$1 closed=$2; shift 2
  if [[ -n $closed ]]; then
    umask 022
    hold=$(mktemp -d -p /tmp)
    mount --bind "$top" "$hold"
    mount -t tmpfs -o mode=0755 tmpfs "$closed"
    mkdir -p "$top"
    mount --bind "$hold" "$top"
  fi
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  # The checkout, and each file the command names (the program to run).
  unreadable=()
  "${as_user[@]}" test -r "$top" -a -x "$top" || unreadable+=("$top")
  for word in "$@"; do
    [[ -e $word ]] && ! "${as_user[@]}" test -r "$word" && unreadable+=("$word")
  done
  if (( ${#unreadable[@]} )); then
    echo "uid 65534 cannot read ${unreadable[*]} (made under a umask that keeps others out?): not run"
    exit 77
  fi
  exec "${as_user[@]}" "$@"
' as_ordinary_user "$top" "$closed" "$@"
