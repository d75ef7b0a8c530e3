#!/usr/bin/env bash
# mpdemo.exe must run on a bare Windows: a GUI-subsystem program whose only
# imports are system DLLs (ADVAPI32 seeds the stack checks). Usage: check_imports.sh MPDEMO_EXE
set -euo pipefail
dump=$(x86_64-w64-mingw32-objdump -p "$1")
grep -q 'Subsystem.*(Windows GUI)' <<<"$dump" || { echo "FAIL: not a GUI-subsystem program"; exit 1; }
imports=$(grep 'DLL Name:' <<<"$dump" | awk '{print toupper($3)}' | sort)
echo "imports:" $imports
allowed=" KERNEL32.DLL USER32.DLL GDI32.DLL COMCTL32.DLL MSVCRT.DLL ADVAPI32.DLL "
for dll in $imports; do
  [[ $allowed == *" $dll "* ]] || { echo "FAIL: imports $dll"; exit 1; }
done
