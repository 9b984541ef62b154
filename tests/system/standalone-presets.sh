#!/usr/bin/env bash
# Drives the standalone app's preset bar under a private X server as a user
# would: a factory preset chosen from the menu changes the settings, Ctrl+Z
# takes them back and Ctrl+Shift+Z brings them again, and A/B switches
# between two presets; the choice survives the app's next start. The editor is
# compared on screenshots below its header band: at the default state it must
# be the picture of $4 (the editor before the preset bar), pixel for pixel.
set -uo pipefail
app=$1 state_tool=$2 bounds_tool=$3 golden=$4
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
command -v xdotool >/dev/null || skip "xdotool is not installed"
command -v import >/dev/null || skip "ImageMagick's import is not installed"

start_xvfb
use_private_home
unset XDG_DATA_HOME
settings="$HOME/.config/Tarvelo.settings"
editor_background=17222F
# Below the header band: the editor from this row down.
band=48

convert "$golden" -crop "960x$((760 - band))+0+$band" +repage "$tarvelo_work/default.png" || fail "cannot read $golden"

# Starts the app and sets window and editor_x, editor_y.
start_app() {
    "$app" >>"$tarvelo_work/app.log" 2>&1 &
    app_pid=$!
    tarvelo_pids+=("$app_pid")
    window=$(wait_for_window Tarvelo 60) || fail "no window titled Tarvelo; app log: $(tail -n 20 "$tarvelo_work/app.log")"
    local bounds
    bounds=$(find_editor_bounds "$window" "$bounds_tool" "$editor_background" 50) || fail "no editor on the window's screenshot"
    read -r editor_x editor_y _ _ <<<"$bounds"
}

quit_app() {
    click_close_button "$window"
    wait_for_exit "$app_pid" 30 || fail "the app did not exit cleanly"
}

# Saves the editor below the header band as $1.png.
shoot() {
    import -window "$window" "$tarvelo_work/window.png" 2>>"$tarvelo_work/import.log" || return 1
    convert "$tarvelo_work/window.png" -crop "960x$((760 - band))+$editor_x+$((editor_y + band))" +repage \
        "$tarvelo_work/$1.png"
}

# How many pixels pictures $1 and $2 differ in by more than 2 % of a colour's
# range: the window's picture and the one drawn without a window differ by up
# to 3 levels in a dozen anti-aliased corners of the panels.
differing() {
    compare -fuzz 2% -metric AE "$tarvelo_work/$1.png" "$tarvelo_work/$2.png" null: 2>&1
}

# Waits up to 5 s for the editor below the header to look like picture $2
# (or, with "not", to differ from it by more than a few pixels), then keeps
# the screenshot as $1.
expect_picture() {
    local name=$1 relation=$2 other=$3 i count
    for ((i = 0; i < 25; i++)); do
        sleep 0.2
        shoot "$name" || continue
        count=$(differing "$name" "$other")
        if [ "$relation" = same ]; then
            [ "$count" = 0 ] && return 0
        else
            [ "$count" -gt 1000 ] 2>/dev/null && return 0
        fi
    done
    fail "$4: the editor below the header is not $relation as $other ($count pixels differ)"
}

# Clicks the point $1,$2 of the editor's design (the editor is at 100 %).
click_editor() {
    xdotool mousemove --window "$window" $((editor_x + $1)) $((editor_y + $2)) click 1
    sleep 0.4
}

# Chooses the $1th factory preset from the preset menu with the keyboard.
choose_factory_preset() {
    local i
    click_editor 428 18
    sleep 0.6
    for ((i = 0; i < $1; i++)); do
        xdotool key Down
        sleep 0.1
    done
    xdotool key Return
}

start_app
expect_picture start same default "at the first start"

choose_factory_preset 3 # Drum Bus Punch
expect_picture punch not default "after a preset from the menu"

# A click on the empty row under the history gives the editor the keys.
click_editor 100 740
xdotool key ctrl+z
expect_picture undone same default "after Ctrl+Z"
xdotool key ctrl+shift+z
expect_picture redone same punch "after Ctrl+Shift+Z"

# B starts as the settings heard; another preset there, then back to A.
click_editor 565 18
choose_factory_preset 1 # Transparent Master
expect_picture transparent not punch "after a preset in B"
click_editor 543 18
expect_picture on-a same punch "after A"
click_editor 565 18
expect_picture on-b same transparent "after B"
quit_app

clip=$("$state_tool" get "$settings" clipLevel) || fail "could not read the saved state"
[ "$clip" = "-1.0000" ] || fail "the saved state holds clipLevel $clip, not Transparent Master's -1"

start_app
expect_picture restarted same transparent "after the next start"
click_editor 543 18
expect_picture restarted-a same punch "after A in the next start"
quit_app
echo "presets, undo, redo and A/B drove the app's settings; the editor below the header matched the default picture"
