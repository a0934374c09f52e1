#!/usr/bin/env bash
# Checks that programs load on the oldest Windows the manifest names:
#   tests/import_check.sh <setup.manifest> <imports list> <README.md> EXE...
# - the oldest Windows is the oldest supportedOS of the manifest; the README says the same
#   ("Windows <name> and later");
# - every function each program imports is in the list, with the Windows that brought it, and none
#   is newer than the oldest: the loader refuses a program that imports a function the system lacks,
#   before any of its code runs. A function that only newer systems have is looked up at run time;
# - the image asks for no newer system either (its operating-system and subsystem versions).
# Prints what it checked; exits 1 when a check fails, 2 on wrong use.
set -euo pipefail

(($# >= 4)) || { echo "usage: $0 setup.manifest imports.txt README.md EXE..." >&2; exit 2; }
manifest=$1 list=$2 readme=$3
shift 3
objdump=x86_64-w64-mingw32-objdump
command -v "$objdump" >/dev/null || { echo "import_check: $objdump not found (binutils-mingw-w64)" >&2; exit 2; }

# Windows by the number of its system (what the image's header and the list compare on), its name
# (what the list and the README say) and its supportedOS id in a manifest.
declare -A number_of=([2000]=5.0 [XP]=5.1 [Vista]=6.0 [7]=6.1 [8]=6.2 [8.1]=6.3 [10]=10.0)
declare -A name_of_id=(
  [e2011457-1546-43c5-a5fe-008deee3d3f0]=Vista [35138b9a-5d96-4fbd-8e2d-a2440225f93a]=7
  [4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38]=8 [1f676c76-80e1-4239-95bb-83d0f6d0da78]=8.1
  [8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a]=10)
# Whether version a is newer than b (both "major.minor").
newer() { awk -v a="$1" -v b="$2" 'BEGIN { split(a, x, "."); split(b, y, "."); exit !(x[1] > y[1] || (x[1] == y[1] && x[2] > y[2])) }'; }

failed=0
check() { # condition-text ok?
  if [ "$2" = 1 ]; then
    echo "  ok    $1"
  else
    echo "  FAIL  $1"
    failed=1
  fi
}

oldest= oldest_number=
while read -r id; do
  name=${name_of_id[${id,,}]:-}
  [ -n "$name" ] || { echo "import_check: $manifest names a system this check does not know: $id" >&2; exit 2; }
  if [ -z "$oldest" ] || newer "$oldest_number" "${number_of[$name]}"; then
    oldest=$name oldest_number=${number_of[$name]}
  fi
done < <(grep -Po '<supportedOS Id="\{\K[0-9A-Fa-f-]+(?=\}")' "$manifest")
[ -n "$oldest" ] || { echo "import_check: $manifest names no supportedOS" >&2; exit 2; }
echo "the oldest Windows the manifest names: Windows $oldest ($oldest_number)"
check "the README says Windows $oldest and later" "$(grep -qF "Windows $oldest and later" "$readme" && echo 1)"

# The list: "dll function since" a line, the dll in lower case; # starts a comment.
declare -A since=()
while read -r dll function version _; do
  [ -n "$dll" ] && [ "${dll:0:1}" != "#" ] || continue
  [ -n "${number_of[$version]:-}" ] || { echo "import_check: $list: $dll $function: no such Windows '$version'" >&2; exit 2; }
  since[${dll,,} $function]=$version
done <"$list"

for exe in "$@"; do
  echo "$exe:"
  if ! dump=$("$objdump" -p "$exe" 2>&1); then
    check "readable as a PE image ($(head -n1 <<<"$dump"))" 0
    continue
  fi
  for field in OSystem Subsystem; do
    version=$(awk -v f="$field" '$1 == "Major" f "Version" { major = $2 } $1 == "Minor" f "Version" { minor = $2 }
                                END { print major "." minor }' <<<"$dump")
    check "asks for Windows $version or later in its $([ "$field" = OSystem ] && echo "operating system" || echo subsystem) version" \
      "$( ! newer "$version" "$oldest_number" && echo 1)"
  done
  # The import tables: "DLL Name: X", then one line per function, "<vma> <hint> <name>".
  imports=$(awk '/^[[:space:]]*DLL Name:/ { dll = tolower($3); next }
                 dll != "" && /^[[:space:]]*$/ { dll = ""; next }
                 dll != "" && $1 ~ /^[0-9a-f]+$/ && NF >= 3 { print dll, $3 }' <<<"$dump")
  count=0 unknown=0 too_new=0
  while read -r dll function; do
    [ -n "$dll" ] || continue
    count=$((count + 1))
    version=${since[$dll $function]:-}
    if [ -z "$version" ]; then
      check "imports $dll $function, which $(basename "$list") does not have" 0
      unknown=$((unknown + 1))
    elif newer "${number_of[$version]}" "$oldest_number"; then
      check "imports $dll $function: Windows $version brought it, newer than Windows $oldest" 0
      too_new=$((too_new + 1))
    fi
  done <<<"$imports"
  check "imports $count functions, each listed and in Windows $oldest" \
    "$( ((count > 0 && unknown == 0 && too_new == 0)) && echo 1)"
done

exit "$failed"
