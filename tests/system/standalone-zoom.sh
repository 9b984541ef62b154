#!/usr/bin/env bash
# Starts the standalone app under a private X server and checks that the
# editor in its window is as large as its zoom makes it: 960 x 760 at the
# first start, 1440 x 1140 after a state with uiZoomPct 150 is put into the
# settings file. The editor is found on a screenshot of the window as the
# rectangle of its background colour, which nothing else in the window uses.
set -uo pipefail
app=$1 state_tool=$2 bounds_tool=$3
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
command -v xdotool >/dev/null || skip "xdotool is not installed"
command -v import >/dev/null || skip "ImageMagick's import is not installed"

# Room for the window at 150 % with the framework's title and notification bars.
start_xvfb 2000x1600
use_private_home
settings="$HOME/.config/Tarvelo.settings"
editor_background=17222F

# Sets editor_bounds to the editor's "X Y WIDTH HEIGHT" inside the window,
# then quits the app.
measure_editor() {
    "$app" >>"$tarvelo_work/app.log" 2>&1 &
    local pid=$! window bounds
    tarvelo_pids+=("$pid")
    window=$(wait_for_window Tarvelo 60) || fail "no window titled Tarvelo; app log: $(tail -n 20 "$tarvelo_work/app.log")"
    bounds=$(find_editor_bounds "$window" "$bounds_tool" "$editor_background" 50)
    echo "window $(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p'), editor at $bounds"

    click_close_button "$window"
    wait_for_exit "$pid" 30 || fail "the app did not exit cleanly"
    [ -n "$bounds" ] || fail "no editor background on the window's screenshot: $(cat "$tarvelo_work/import.log")"
    editor_bounds=$bounds
}

editor_size() { awk '{ print $3 "x" $4 }' <<<"$1"; }

# Fails unless the settings file's state holds uiZoomPct equal to $1.
expect_stored_zoom() {
    local stored
    stored=$("$state_tool" get "$settings" uiZoomPct) || fail "could not read the saved state"
    awk -v stored="$stored" -v wanted="$1" 'BEGIN { exit !(stored != "" && stored + 0 == wanted) }' \
        || fail "$2 stored uiZoomPct \"$stored\", not $1"
}

measure_editor
first=$editor_bounds
[ "$(editor_size "$first")" = "960x760" ] || fail "the editor at 100 % is $(editor_size "$first") in the window, not 960x760"
expect_stored_zoom 100 "the first start"

"$state_tool" set "$settings" uiZoomPct 150 || fail "could not edit the saved state"
measure_editor
second=$editor_bounds
[ "$(editor_size "$second")" = "1440x1140" ] || fail "the editor at 150 % is $(editor_size "$second") in the window, not 1440x1140"
expect_stored_zoom 150 "the second start"
[ "${first% * *}" = "${second% * *}" ] || fail "the editor moved inside the window: at ${first% * *}, then ${second% * *}"
echo "the editor filled 960x760 at 100 % and 1440x1140 at 150 % of the window's content area"
