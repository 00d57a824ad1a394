#!/usr/bin/env bash
# The Windows build, i686 as shipped: the release PlcBurn.exe and
# plcburn-cli.exe, checked to be 32-bit programs (the window's GUI, the
# console's console) that import only Windows system DLLs (the MinGW runtime
# linked in); then, from the same objects, the unit tests and the Win32 link
# test under wine32 in a fresh private prefix. The 64-bit build (preset win64)
# is not shipped and not run here.
# PLCBURN_WIN32_DIR chooses another build directory.
# shellcheck source=preamble.sh
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"

win32_dir=${PLCBURN_WIN32_DIR:-build/win32}

cmake --preset win32 -B "$win32_dir"
cmake --build "$win32_dir" -j"$jobs"

exe="$win32_dir/ui/PlcBurn.exe"
fail() { echo "FAIL: $exe: $*" >&2; exit 1; }
# check_pe32 <exe> <subsystem number> <subsystem name>: prints the headers.
check_pe32() {
  local exe=$1 headers dlls dll
  [ -f "$exe" ] || fail "not built"
  headers=$(i686-w64-mingw32-objdump -p "$exe")
  grep -q 'file format pei-i386' <<<"$headers" || fail "not a pei-i386 image"
  grep -Eq '^Magic[[:space:]]+010b[[:space:]]+\(PE32\)' <<<"$headers" || fail "not PE32"
  grep -Eq "^Subsystem[[:space:]]+0000000$2[[:space:]]+\\($3\\)" <<<"$headers" ||
    fail "not the $3 subsystem"
  dlls=$(awk '/DLL Name:/ {print $3}' <<<"$headers" | sort -u)
  [ -n "$dlls" ] || fail "no imports found"
  # Windows' own DLLs only; MinGW's libstdc++, libgcc and winpthread must be linked in.
  system_dll='^(kernel32|user32|gdi32|comdlg32|setupapi|advapi32|msvcrt|comctl32|shell32|ole32|oleaut32|ws2_32|api-ms-win-.*)\.dll$'
  for dll in $dlls; do
    tr '[:upper:]' '[:lower:]' <<<"$dll" | grep -Eq "$system_dll" || fail "imports $dll"
  done
  echo "$exe: PE32 (pei-i386), $3, imports: $(tr '\n' ' ' <<<"$dlls")" >&2
  printf '%s\n' "$headers"
}
headers=$(check_pe32 "$exe" 2 "Windows GUI")
exe="$win32_dir/cli/plcburn-cli.exe"
check_pe32 "$exe" 3 "Windows CUI" >/dev/null
exe="$win32_dir/ui/PlcBurn.exe"

# The resources, one "type id size" line each (decimal sizes): type 3 is an
# icon image, 14 the icon group, 2 a bitmap, 10 raw data.
resources=$(awk '
  /^The .rsrc Resource Directory section/ { on = 1; next }
  on && /^$/ { on = 0 }
  on && match($0, /^[0-9a-f]+ +/) {
    field = $0; sub(/^[0-9a-f]+ +/, "", field); split(field, f, /[ ,]+/)
    if (RLENGTH == 6) type = (f[2] == "name:") ? f[7] : f[3]
    else if (RLENGTH == 8) id = f[3]
    else if (f[1] == "Leaf:") print type, id, f[5]
  }' <<<"$headers" | while read -r type id size; do
    case $type in 0x*) type=$((type)) ;; esac
    printf '%s %d %d\n' "$type" "$id" "$size"
  done)
has_resource() { grep -Eq "^$1 $2 $3\$" <<<"$resources" || fail "no resource $1 $2 of size $3"; }
has_resource 3 1 51240      # icon 1: one 128x128 24-bit image and its mask
has_resource 14 1 20        # its group: one entry
has_resource 2 12 463072    # bitmap 12: 708x218, 24 bits
has_resource BIN 8 '[1-9][0-9]*'
has_resource 10 20 "$(stat -c %s resources/fonts/panel.ttf)"  # RCDATA 20: the panel font
echo "$exe: resources (type id size): $(tr '\n' ';' <<<"$resources")"

export WINEDEBUG=-all
# A fresh Wine prefix, as on a new machine; the first test to need it makes it.
rm -rf "$win32_dir/wineprefix"
ctest --test-dir "$win32_dir" --output-on-failure -j"$jobs"
