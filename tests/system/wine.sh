# shellcheck shell=bash
# Running the Windows build under Wine, for the system tests that source it
# after lib.sh: a fresh Wine prefix of the test's own, named by $1 (a folder
# inside the build tree, emptied first), and a private home beside it, so
# nothing outside is touched. Wine's own installers for .NET and the HTML
# engine are not wanted there.

use_wine_prefix() {
    wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
    [ -x "$wine" ] || skip "wine64 is not installed"
    rm -rf "$1"
    mkdir -p "$1"
    export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    export HOME="$1/home"
    mkdir -p "$HOME"
    # shellcheck disable=SC2154 # tarvelo_work comes from lib.sh, sourced first
    "$wine" wineboot --init >"$tarvelo_work/wineboot.log" 2>&1 || fail "Wine could not set up its prefix: $(tail -n 5 "$tarvelo_work/wineboot.log")"
    # wineboot leaves its server running; it goes with the test.
    tarvelo_wine_server=1
}

# Runs a Windows program under Wine with the rest as its arguments.
run_windows() {
    "$wine" "$@"
}

# The prefix's Wine server goes when the test ends, whichever way it ends.
tarvelo_wine_cleanup() {
    [ -n "${tarvelo_wine_server:-}" ] && "$(dirname "$wine")/wineserver" -k 2>/dev/null
    tarvelo_cleanup
}
trap tarvelo_wine_cleanup EXIT
