# shellcheck shell=bash
# The Windows app's window under Wine, for the system tests that source it
# after lib.sh and wine.sh, with a private X server (start_xvfb) and a Wine
# prefix (use_wine_prefix) already set up.

windows_app_background=17222F
windows_app_panel=1D2C3D

# The colour at X Y of picture $1, as RRGGBB.
colour_at() {
    convert "$1" -format "%[hex:u.p{$2,$3}]" info: 2>/dev/null | cut -c 1-6
}

# Starts the app $1 (a path Wine understands) and checks its window: titled
# "Tarvelo", showing the editor at 100 % (found on a screenshot of that
# window with colour-bounds tool $2 by its background colour, with each
# display's panel where the layout puts it); then quits it through its close
# button and waits for it to exit cleanly.
check_app_window() {
    local app=$1 bounds_tool=$2
    command -v xdotool >/dev/null || skip "xdotool is not installed"
    command -v import >/dev/null || skip "ImageMagick's import is not installed"

    # shellcheck disable=SC2154 # tarvelo_work comes from lib.sh, sourced first
    run_windows "$app" >"$tarvelo_work/app.log" 2>&1 &
    local app_pid=$!
    tarvelo_pids+=("$app_pid")
    # Wine takes a while to start its services in a new prefix.
    local window
    window=$(wait_for_window Tarvelo 120) || fail "no window titled Tarvelo; app log: $(tail -n 20 "$tarvelo_work/app.log")"

    local bounds ex ey width height
    bounds=$(find_editor_bounds "$window" "$bounds_tool" "$windows_app_background" 100)
    [ -n "$bounds" ] || fail "no editor on the window's screenshot: $(tail -n 5 "$tarvelo_work/import.log")"
    read -r ex ey width height <<<"$bounds"
    echo "window $(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p'), editor at $bounds"
    [ "${width}x${height}" = "960x760" ] || fail "the editor is ${width}x${height} in the window, not 960x760"

    # Each display's panel just inside the middle of its edges, and the
    # editor's background just outside, in the editor's coordinates at 100 %.
    local name x y w h point px py expected found
    while read -r name x y w h; do
        for point in "$((x + 3)) $((y + h / 2)) $windows_app_panel" "$((x + w - 4)) $((y + h / 2)) $windows_app_panel" \
                     "$((x + w / 2)) $((y + 3)) $windows_app_panel" "$((x + w / 2)) $((y + h - 4)) $windows_app_panel" \
                     "$((x - 3)) $((y + h / 2)) $windows_app_background" "$((x + w / 2)) $((y + h + 2)) $windows_app_background"; do
            read -r px py expected <<<"$point"
            found=$(colour_at "$tarvelo_work/window.png" $((ex + px)) $((ey + py)))
            [ "$found" = "$expected" ] || fail "$name: the colour at ($px, $py) of the editor is $found, not $expected"
        done
    done <<'DISPLAYS'
inputMeter 10 52 150 498
outputMeter 800 52 150 498
transferCurve 276 52 408 190
gainDiffMeter 276 250 408 28
waveHistory 10 560 940 144
DISPLAYS
    echo "the editor's panels are in place"

    click_close_button "$window"
    wait_for_exit "$app_pid" 30 || fail "the app did not exit cleanly"
}

# Prints the app's settings file in the prefix's %APPDATA%\Tarvelo (the
# user's AppData\Roaming; Wine names the user after the Unix one), and fails
# unless it is there with the processor's state in it.
app_settings_file() {
    local settings
    settings=$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Roaming/Tarvelo/Tarvelo.settings' | sed -n 1p)
    [ -n "$settings" ] || fail "no Tarvelo.settings in the prefix's %APPDATA%\\Tarvelo: $(find "$WINEPREFIX/drive_c/users" -name '*.settings')"
    grep -q 'name="filterState"' "$settings" || fail "the settings file holds no processor state: $(head -c 300 "$settings")"
    echo "$settings"
}
