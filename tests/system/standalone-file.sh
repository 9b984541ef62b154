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
command -v xdotool >/dev/null || skip "xdotool is not installed"
command -v import >/dev/null || skip "ImageMagick's import is not installed"

start_xvfb
use_private_home
start_jackd
cd "$tarvelo_work" || fail "no work directory"

write_jack_settings "$HOME/.config/Tarvelo.settings"
"$signal_tool" generate song.wav || fail "could not make the test signal"
"$cli" render song.wav reference.wav --realtime >/dev/null || fail "tarvelo-cli could not render the reference"

# What the probe plays into the app's inputs while it records: 5 s of
# silence, which the app ignores while it plays the file.
python3 - silence.wav <<'PY' || fail "could not make the silence"
import struct, sys
frames = 5 * 48000
data = bytes(8 * frames)
with open(sys.argv[1], "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt "
            + struct.pack("<IHHIIHH", 16, 3, 2, 48000, 48000 * 8, 8, 32) + b"data" + struct.pack("<I", len(data)) + data)
PY

"$app" song.wav >app.log 2>&1 &
app_pid=$!
tarvelo_pids+=("$app_pid")
window=$(wait_for_window Tarvelo 60) || fail "no window titled Tarvelo; app log: $(tail -n 20 app.log)"
bounds=$(find_editor_bounds "$window" "$bounds_tool" 17222F 50) || fail "no editor on the window's screenshot"
read -r editor_x editor_y _ _ <<<"$bounds"

"$probe" --play silence.wav --to Tarvelo:in_1,Tarvelo:in_2 --record recording.wav \
         --from Tarvelo:out_1,Tarvelo:out_2 --timeout 30 >probe.log 2>&1 &
probe_pid=$!
tarvelo_pids+=("$probe_pid")
wait_for_line probe.log ready 20 "$probe_pid"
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
