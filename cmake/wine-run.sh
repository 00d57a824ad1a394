#!/bin/sh
# Runs a Windows program under Wine in the build's private prefix, so that
# tests never touch ~/.wine: wine32 for a PE32, wine64 otherwise (cmake/wine.sh).
# Usage: wine-run.sh <prefix dir> <program.exe> [args]
# The prefix is made once (wineboot takes about half a minute) and checked to
# run 32-bit programs; a lock keeps tests started in parallel from making it
# twice. A status other than 0 is said on standard error, where the tests'
# FAIL_REGULAR_EXPRESSION finds it (their PASS_REGULAR_EXPRESSION, which
# proves the program ran, makes ctest ignore the status itself).
set -e
here=$(dirname "$0")
prefix=$1
shift
: "${WINEPREFIX:=$prefix}"
: "${WINEDEBUG:=-all}"
export WINEPREFIX WINEDEBUG
mkdir -p "$(dirname "$WINEPREFIX")"
flock "$WINEPREFIX.lock" sh -c ". '$here/wine.sh' && wine_prefix_ready"
. "$here/wine.sh"
set +e
"$(wine_loader "$1")" "$@"
status=$?
[ "$status" -eq 0 ] || echo "wine-run.sh: $1 ended with exit status $status" >&2
exit "$status"
