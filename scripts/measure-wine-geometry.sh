#!/usr/bin/env bash
# Measures where Wine's dialog manager puts each control of mpdemo.exe's
# dialog, and writes tests/data/dialog_geometry_wine.txt, which the dialog
# tests hold the Qt backend to. Run it after moving a control in res/app.rc.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-windows.sh >/dev/null
measured=$(scripts/test-windows.sh -V -R wine_e2e_mpdemo)
units=$(sed -n -E 's/^[0-9]+: base units ([0-9]+) x ([0-9]+)$/\1 x \2/p' <<<"$measured")
rows=$(sed -n -E 's/^[0-9]+: ([0-9]+) +(-?[0-9]+) +[0-9]+ +[0-9]+ +[0-9]+ +[0-9]+ +([0-9]+) +([0-9]+) +([0-9]+) +([0-9]+)$/\1 \2 \3 \4 \5 \6/p' <<<"$measured")
[[ -n $units && -n $rows ]] || { echo "no geometry in the Wine run:"; echo "$measured"; exit 1; }
version=$(/usr/lib/wine/wine64 --version | sed 's/^wine-//')
{
  echo "# The dialog's controls under Wine's dialog manager, in template order: the"
  echo "# position and size in pixels (client coordinates) that Wine $version gave each one,"
  echo "# base units $units. Made by scripts/measure-wine-geometry.sh (tests/wine/drive_dialog.exe)."
  echo "# row id  x y width height"
  echo "$rows"
} >tests/data/dialog_geometry_wine.txt
echo "tests/data/dialog_geometry_wine.txt: $(wc -l <<<"$rows") controls"
