#!/usr/bin/env bash
# Prints the project's version, as CMakeLists.txt names it.
sed -n -E 's/^project\(mpdemo VERSION ([0-9.]+).*/\1/p' "$(dirname "$0")/../CMakeLists.txt"
