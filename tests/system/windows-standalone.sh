#!/usr/bin/env bash
# The Windows app under Wine on a private X server: it opens a window titled
# "Tarvelo" showing the editor at 100 % (found on a screenshot of that window
# by its background colour, with each display's panel where the layout puts
# it), quits through its close button, and leaves its settings file, with the
# processor's state, in the prefix's application-data folder.
set -uo pipefail
app=$1 bounds_tool=$2 prefix=$3
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=wine.sh
source "$(dirname "$0")/wine.sh"
command -v xdotool >/dev/null || skip "xdotool is not installed"
command -v import >/dev/null || skip "ImageMagick's import is not installed"

start_xvfb 1600x1200
use_wine_prefix "$prefix"
background=17222F panel=1D2C3D

# The colour at X Y of picture $1, as RRGGBB.
colour_at() {
    convert "$1" -format "%[hex:u.p{$2,$3}]" info: 2>/dev/null | cut -c 1-6
}

run_windows "$app" >"$tarvelo_work/app.log" 2>&1 &
app_pid=$!
tarvelo_pids+=("$app_pid")
# Wine takes a while to start its services in a new prefix.
window=$(wait_for_window Tarvelo 120) || fail "no window titled Tarvelo; app log: $(tail -n 20 "$tarvelo_work/app.log")"

bounds=$(find_editor_bounds "$window" "$bounds_tool" "$background" 100)
[ -n "$bounds" ] || fail "no editor on the window's screenshot: $(tail -n 5 "$tarvelo_work/import.log")"
read -r ex ey width height <<<"$bounds"
echo "window $(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p'), editor at $bounds"
[ "${width}x${height}" = "960x760" ] || fail "the editor is ${width}x${height} in the window, not 960x760"

# Each display's panel just inside the middle of its edges, and the editor's
# background just outside, in the editor's coordinates at 100 %.
while read -r name x y w h; do
    for point in "$((x + 3)) $((y + h / 2)) $panel" "$((x + w - 4)) $((y + h / 2)) $panel" \
                 "$((x + w / 2)) $((y + 3)) $panel" "$((x + w / 2)) $((y + h - 4)) $panel" \
                 "$((x - 3)) $((y + h / 2)) $background" "$((x + w / 2)) $((y + h + 2)) $background"; do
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

# %APPDATA% is the user's AppData\Roaming; Wine names the user after the
# Unix one.
settings=$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Roaming/Tarvelo/Tarvelo.settings' | sed -n 1p)
[ -n "$settings" ] || fail "no Tarvelo.settings in the prefix's %APPDATA%\\Tarvelo: $(find "$WINEPREFIX/drive_c/users" -name '*.settings')"
grep -q 'name="filterState"' "$settings" || fail "the settings file holds no processor state: $(head -c 300 "$settings")"
echo "settings written to ${settings#"$WINEPREFIX/"}"
