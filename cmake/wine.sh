# Wine for the tests, sourced by cmake/wine-run.sh and the Wine steps (POSIX sh).
#
# The shipped programs are PE32. Debian's wine64 alone starts one "in
# experimental wow64 mode", loads nothing, prints nothing and exits 0; wine32
# (i386) runs it. A prefix made before wine32 was installed fails with "could
# not load kernel32.dll" even after; a prefix made by wine64 afterwards runs
# both kinds of program.

wine32=/usr/lib/wine/wine
wine64=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# wine_machine FILE: the PE header's machine field, "14c" for i386 and "8664"
# for x86-64; nothing for a file that is no PE image.
wine_machine() {
  [ -f "$1" ] || return 0
  pe=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
  [ -n "$pe" ] || return 0
  [ "$(od -An -c -j"$pe" -N4 "$1" 2>/dev/null | tr -d ' ')" = 'PE\0\0' ] || return 0
  od -An -tx2 -j$((pe + 4)) -N2 "$1" | tr -d ' ' | sed 's/^0*//'
}

# wine_loader PROGRAM: the loader that runs the program itself, wine32 for a
# PE32 (so that its process id and signals are the program's own, not those
# of a start.exe in between), wine64 for anything else (builtins like
# winepath take either).
wine_loader() {
  if [ "$(wine_machine "$1")" = 14c ]; then echo "$wine32"; else echo "$wine64"; fi
}

# wine_prefix_ready: makes $WINEPREFIX unless it is there, and proves that a
# 32-bit program runs in it by what that program prints; a prefix that cannot
# (made before wine32) is made again, once. Returns 1 with the reason on
# standard error.
wine_prefix_ready() {
  if [ ! -x "$wine32" ]; then
    echo "wine32 is missing ($wine32): scripts/install-deps installs it" >&2
    return 1
  fi
  # Proven once, a prefix keeps its mark; one made before wine32 never gets it.
  [ -f "$WINEPREFIX/plcburn-wine32-runs" ] && return 0
  for attempt in 1 2; do
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      mkdir -p "$(dirname "$WINEPREFIX")"
      "$wine64" wineboot -i >"$WINEPREFIX.wineboot.log" 2>&1 || true
      "$wineserver" -w
    fi
    said=$("$wine32" cmd /c echo plcburn-wine32-runs 2>/dev/null | tr -d '\r')
    if [ "$said" = plcburn-wine32-runs ]; then
      : >"$WINEPREFIX/plcburn-wine32-runs"
      return 0
    fi
    echo "the Wine prefix $WINEPREFIX runs no 32-bit program (attempt $attempt): making it again" >&2
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  done
  echo "no Wine prefix that runs 32-bit programs; see $WINEPREFIX.wineboot.log" >&2
  return 1
}
