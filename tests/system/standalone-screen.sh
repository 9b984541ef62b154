#!/usr/bin/env bash
# Starts the standalone app on a 1600 x 1260 screen, smaller than its window
# at 200 %, and zooms the editor with its zoom box as a user does: to 150 %,
# where the window still fits but grows past the screen's bottom right from
# its old corner, then to 200 %, where it cannot fit whole. Each time the
# window's frame must lie inside the screen, with the editor as large as the
# zoom allows. Then the app starts again at the saved 200 % and must open on
# the screen too.
set -uo pipefail
app=$1 state_tool=$2 bounds_tool=$3
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
command -v xdotool >/dev/null || skip "xdotool is not installed"
command -v import >/dev/null || skip "ImageMagick's import is not installed"

screen_width=1600 screen_height=1260
start_xvfb "${screen_width}x${screen_height}"
use_private_home
settings="$HOME/.config/Tarvelo.settings"
editor_background=17222F

# The editor's "X Y WIDTH HEIGHT" inside window $1, from a screenshot.
editor_bounds() { find_editor_bounds "$1" "$bounds_tool" "$editor_background" 50; }

# Fails unless window $1's frame lies inside the screen; $2 says when.
expect_on_screen() {
    local geometry x y w h
    geometry=$(xdotool getwindowgeometry --shell "$1")
    x=$(sed -n 's/^X=//p' <<<"$geometry"); y=$(sed -n 's/^Y=//p' <<<"$geometry")
    w=$(sed -n 's/^WIDTH=//p' <<<"$geometry"); h=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
    echo "$2: window ${w}x${h} at $x,$y"
    holds "$x >= 0 && $y >= 0 && $x + $w <= $screen_width && $y + $h <= $screen_height" \
        || fail "$2 the window (${w}x${h} at $x,$y) reaches past the ${screen_width}x${screen_height} screen"
}

# Picks the entry after the current one in the zoom box, with the mouse and
# the keyboard; $2 is the zoom now, in percent. The box is at 870..950 x
# 17..39 of the editor at 100 %.
zoom_one_step() {
    local window=$1 percent=$2 bounds ex ey
    bounds=$(editor_bounds "$window") || fail "no editor on the window's screenshot"
    read -r ex ey _ <<<"$bounds"
    xdotool mousemove --window "$window" $((ex + 910 * percent / 100)) $((ey + 28 * percent / 100)) click 1
    sleep 1
    xdotool key Down
    sleep 0.3
    xdotool key Return
    sleep 1.5
}

start_app() {
    "$app" >>"$tarvelo_work/app.log" 2>&1 &
    app_pid=$!
    tarvelo_pids+=("$app_pid")
    window=$(wait_for_window Tarvelo 60) || fail "no window titled Tarvelo; app log: $(tail -n 20 "$tarvelo_work/app.log")"
    sleep 1
}

quit_app() {
    click_close_button "$window"
    wait_for_exit "$app_pid" 30 || fail "the app did not exit cleanly"
}

start_app
expect_on_screen "$window" "at 100 %"

zoom_one_step "$window" 100   # 125 %
zoom_one_step "$window" 125   # 150 %
expect_on_screen "$window" "at 150 %"
# A loaded machine may take a while to paint the grown window: the editor
# has up to 10 s to show at its new size.
for ((attempt = 0; attempt < 10; attempt++)); do
    bounds=$(editor_bounds "$window") || fail "no editor on the window's screenshot at 150 %"
    [ "$(awk '{ print $3 "x" $4 }' <<<"$bounds")" = "1440x1140" ] && break
    sleep 1
done
[ "$(awk '{ print $3 "x" $4 }' <<<"$bounds")" = "1440x1140" ] \
    || fail "the editor at 150 % is $(awk '{ print $3 "x" $4 }' <<<"$bounds"), not 1440x1140"

zoom_one_step "$window" 150   # 200 %
expect_on_screen "$window" "at 200 %"
bounds=$(editor_bounds "$window") || fail "no editor on the window's screenshot at 200 %"
read -r _ _ width height <<<"$bounds"
echo "the editor at 200 % on this screen: ${width}x${height}"
holds "$width > 1440 && $height > 1140" || fail "the editor at 200 % (${width}x${height}) is no larger than at 150 %"

# The close button is on the screen: the app quits through it and saves the
# zoom that was chosen.
quit_app
stored=$("$state_tool" get "$settings" uiZoomPct) || fail "could not read the saved state"
holds "\"$stored\" != \"\" && $stored == 200" || fail "the saved zoom is \"$stored\", not 200"

start_app
expect_on_screen "$window" "started at the saved 200 %"
quit_app
echo "the window stayed on the screen at 150 % and 200 %"
