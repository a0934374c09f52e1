#!/usr/bin/env bash
# Checks that each file is a program for 32-bit Windows that runs on a bare system:
#   tests/pe_check.sh build/win32/setup.exe...
# - a PE32 image for i386 (objdump format pei-i386, optional header magic 010b);
# - the GUI subsystem (2), so that no console window opens with it;
# - imports directly only DLLs that Windows always takes from System32 (its KnownDLLs, and ntdll,
#   which every process has before anything else). For any other DLL, even one of Windows' own
#   (mpr, comctl32, uxtheme, version, ...), Windows looks in the program's folder first: a DLL of
#   that name beside the program on the medium would run in the elevated process. Those are loaded
#   at run time from System32. A MinGW runtime DLL or another C runtime fails as well.
# Prints what it checked; exits 1 when any file fails a check, 2 on wrong use.
set -euo pipefail

objdump=x86_64-w64-mingw32-objdump  # reads both PE32 and PE32+, so a wrong one is named
subsystem_wanted=00000002 subsystem_name=GUI
(($#)) || { echo "usage: $0 EXE..." >&2; exit 2; }
command -v "$objdump" >/dev/null || { echo "pe_check: $objdump not found (binutils-mingw-w64)" >&2; exit 2; }

# DLLs that Windows takes from System32 whatever lies beside the program (names in lower case):
# those of the KnownDLLs list that every Windows since XP has had there, and ntdll.
system32_only=(advapi32.dll comdlg32.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll ntdll.dll ole32.dll
  oleaut32.dll rpcrt4.dll shell32.dll shlwapi.dll user32.dll)

failed=0
check() { # condition-text ok? what
  if [ "$2" = 1 ]; then
    echo "  ok    $1"
  else
    echo "  FAIL  $1"
    failed=1
  fi
}

for exe in "$@"; do
  echo "$exe:"
  if [ ! -f "$exe" ]; then
    check "exists" 0
    continue
  fi
  if ! dump=$("$objdump" -p "$exe" 2>&1); then
    check "readable as a PE image ($(head -n1 <<<"$dump"))" 0
    continue
  fi

  format=$(sed -n 's/.*file format \(.*\)$/\1/p' <<<"$dump" | head -n1)
  magic=$(awk '$1 == "Magic" { print $2; exit }' <<<"$dump")
  subsystem=$(awk '$1 == "Subsystem" { print $2; exit }' <<<"$dump")
  check "PE32 for i386 (format $format, magic $magic)" "$([ "$format" = pei-i386 ] && [ "$magic" = 010b ] && echo 1)"
  check "$subsystem_name subsystem (subsystem $subsystem)" "$([ "$subsystem" = "$subsystem_wanted" ] && echo 1)"

  mapfile -t dlls < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump")
  check "imports from ${#dlls[@]} DLLs" "$(((${#dlls[@]} > 0)) && echo 1)"
  for dll in "${dlls[@]}"; do
    lower=${dll,,}
    if [[ " ${system32_only[*]} " == *" $lower "* ]]; then
      check "imports $dll: always taken from System32" 1
    elif [[ $lower == lib*.dll ]]; then
      check "imports $dll: a MinGW runtime DLL (link it statically)" 0
    elif [[ $lower == msvcr*.dll || $lower == ucrtbase.dll || $lower == api-ms-win-crt-* ]]; then
      check "imports $dll: a C runtime that Windows does not bring everywhere" 0
    else
      check "imports $dll: searched beside the program first (load it from System32 at run time)" 0
    fi
  done
done

exit "$failed"
