#!/usr/bin/env bash
# Runs a command under LC_ALL=de_DE.UTF-8, compiled into a private LOCPATH so
# that the machine's locales stay as they are. Usage: with_german_locale.sh COMMAND...
set -euo pipefail
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
localedef -i de_DE -f UTF-8 "$dir/de_DE.UTF-8" 2>/dev/null || localedef -i de_DE -f UTF-8 "$dir/de_DE.UTF-8"
LOCPATH=$dir LC_ALL=de_DE.UTF-8 "$@"
