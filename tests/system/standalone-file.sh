#!/usr/bin/env bash
# The standalone app plays a file through Tarvelo on a real JACK server: it
# is started as "Tarvelo song.wav" under a private X server, Play is clicked
# in its file row, and the recording of its outputs must be the file rendered
# by tarvelo-cli render --realtime with the same (default) settings, shifted
# by when Play was clicked, within 1e-6. Then the app quits through its close
# button.
set -uo pipefail
app=$1 probe=$2 signal_tool=$3 cli=$4 bounds_tool=$5
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
start_app_session
"$signal_tool" generate song.wav || fail "could not make the test signal"
"$cli" render song.wav reference.wav --realtime >/dev/null || fail "tarvelo-cli could not render the reference"

# What the probe plays into the app's inputs while it records: 5 s of
# silence, which the app ignores while it plays the file.
python3 "$(dirname "$0")/file-playback.py" silence silence.wav 5 || fail "could not make the silence"

start_app_on_file "$app" song.wav app.log "$bounds_tool"
start_recording "$probe" silence.wav recording.wav probe.log
sleep 1

# Play, in the file row right above the editor (the editor at 100 %).
xdotool mousemove --window "$window" $((editor_x + 432)) $((editor_y - 16)) click 1
wait_for_exit "$probe_pid" 30 || fail "the JACK probe failed: $(tail -n 5 probe.log)"

result=$("$signal_tool" compare reference.wav 0,1 recording.wav 0,1 --max-lag 240000) \
    || fail "could not compare the recording with the render"
echo "recording against the render: $result"
[ "$(field frames <<<"$result")" = "$(field of <<<"$result")" ] \
    || fail "the recording does not hold the whole file: $result"
holds "$(field max_difference <<<"$result") <= 1e-6" \
    || fail "the file played through the app is not what tarvelo-cli render --realtime makes of it: $result"

click_close_button "$window"
wait_for_exit "$app_pid" 30 || fail "the app did not exit cleanly"
echo "the app played song.wav through Tarvelo as the renderer renders it"
