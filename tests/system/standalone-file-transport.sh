#!/usr/bin/env bash
# The app's transport on a real JACK server, driven through its file row as
# a user would: "Tarvelo song.wav" with Loop on is played, paused, played on,
# sent to the middle of the file with a click on the position bar, and left
# to loop. The song is two steady sines (file-playback.py): the recording
# of the app's outputs must show the pause, the seek to the middle and the
# wrap to the start, each where it belongs, and nowhere a step from one
# sample to the next beyond the sines' own as the renderer renders them: the
# fades of a pause and a seek leave no click, and the loop no seam.
set -uo pipefail
app=$1 probe=$2 cli=$3 bounds_tool=$4
here=$(dirname "$0")
# shellcheck source=lib.sh
source "$here/lib.sh"
start_app_session
python3 "$here/file-playback.py" transport-song song.wav || fail "could not make the song"
"$cli" render song.wav reference.wav --realtime >/dev/null || fail "tarvelo-cli could not render the reference"

# What the probe plays into the app's inputs while it records: 14 s of
# silence, which the app ignores while it plays the file.
python3 "$here/file-playback.py" silence silence.wav 14 || fail "could not make the silence"

start_app_on_file "$app" song.wav app.log "$bounds_tool"

# The file row's controls, right above the editor (at 100 %): each click is
# taken as done once the button's picture shows it (its name turns between
# Play and Pause, Loop lights up), and the pauses between them count from
# there.
row_y=$((editor_y - 16))
click_row() {
    local x=$((editor_x + $1)) width=$2
    click_and_see "$window" "$x" "$row_y" "${width}x12+$((x - width / 2))+$((row_y - 6))" \
        || fail "the app did not take the click at $1 in the file row"
}
play_x=432 loop_x=545 position_x=576 position_width=180

click_row "$loop_x" 40
start_recording "$probe" silence.wav recording.wav probe.log
sleep 1

# Play for a moment, pause, play on, then the middle of the six seconds,
# from where the end and the loop back to the start come three seconds
# later.
click_row "$play_x" 40
sleep 0.6
click_row "$play_x" 40
sleep 0.8
click_row "$play_x" 40
sleep 0.4
xdotool mousemove --window "$window" $((editor_x + position_x + position_width / 2)) "$row_y" click 1
wait_for_exit "$probe_pid" 60 || fail "the JACK probe failed: $(tail -n 5 probe.log)"

python3 "$here/file-playback.py" check-transport reference.wav recording.wav \
    || fail "the recording of the app's transport is not what it should be (above)"

click_close_button "$window"
wait_for_exit "$app_pid" 30 || fail "the app did not exit cleanly"
echo "the app paused, sought and looped song.wav without a click or a seam"
