#!/usr/bin/env bash
# The standalone app on a real JACK server: started under a private X server
# with a settings file that selects JACK, unmutes the input and holds a Hard
# Clip at -12 dB, it gets the test signal on its inputs from a JACK client,
# and the recording of its outputs must be clipped at that level and delayed
# by exactly the latency the processor reports. Then the app is quit through
# its close button and its settings file must still hold the state.
set -uo pipefail
app=$1 state_tool=$2 probe=$3 signal_tool=$4
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
command -v xdotool >/dev/null || skip "xdotool is not installed"

start_xvfb
use_private_home
start_jackd
cd "$tarvelo_work" || fail "no work directory"

clip_db=-12
settings="$HOME/.config/Tarvelo.settings"
write_jack_settings "$settings"
{ "$state_tool" set "$settings" mode 2 && "$state_tool" set "$settings" clipLevel "$clip_db"; } \
    || fail "could not write the saved state"
latency=$("$state_tool" latency "$settings" 48000 512) || fail "could not work out the reported latency"
"$signal_tool" generate in.wav || fail "could not make the test signal"

"$app" >app.log 2>&1 &
app_pid=$!
tarvelo_pids+=("$app_pid")
window=$(wait_for_window Tarvelo 60) || fail "no window titled Tarvelo; app log: $(tail -n 20 app.log)"

# The app has opened its audio device before its window appears. The probe
# records the app's outputs and, as a reference, what it played.
"$probe" --play in.wav --to Tarvelo:in_1,Tarvelo:in_2 --record rec.wav \
         --from Tarvelo:out_1,Tarvelo:out_2,jack-probe-play:out_1,jack-probe-play:out_2 --timeout 30 \
    || fail "the JACK probe failed (exit $?); app log: $(tail -n 20 app.log)"

reference=$("$signal_tool" compare in.wav 0,1 rec.wav 2,3 --max-lag 4096) || fail "could not compare the reference"
{ [ "$(field lag <<<"$reference")" = 0 ] && [ "$(field max_difference <<<"$reference")" = 0.000e+00 ]; } \
    || fail "the probe's reference is not the played signal: $reference"

peak=$("$signal_tool" peak rec.wav 0,1) || fail "could not measure the recording"
peak_db=$(field peak_db <<<"$peak")
delay=$("$signal_tool" compare rec.wav 2,3 rec.wav 0,1 --max-lag 4096) || fail "could not align the recording"
measured=$(field lag <<<"$delay")

click_close_button "$window"
wait_for_exit "$app_pid" 30 || fail "the app did not exit cleanly"

echo "reported latency: $latency samples; measured delay: $measured samples ($delay)"
echo "peak of the recorded output: $peak_db dBFS (clip level $clip_db dB; input peak $("$signal_tool" peak in.wav 0,1 | field peak_db) dBFS)"

# The anti-aliasing filters overshoot a hard-clipped wave: a band limit rings
# by up to about 9 % of a step, and the steps across a hard clip span twice
# the clip level, so the peak may rise 1.5 dB above it but not further.
holds "$peak_db <= $clip_db + 1.5" || fail "the output peaks at $peak_db dBFS, above the $clip_db dB clip level and the filters' overshoot"
holds "$peak_db >= $clip_db - 0.5" || fail "the output peaks at $peak_db dBFS: the loud stretch never reached the $clip_db dB clip level"
[ "$measured" = "$latency" ] || fail "the output is delayed by $measured samples; the processor reports $latency"

{ [ "$("$state_tool" get "$settings" mode)" = "2.0000" ] && [ "$("$state_tool" get "$settings" clipLevel)" = "$clip_db.0000" ]; } \
    || fail "the settings file lost the saved state"
grep -q 'deviceType="JACK"' "$settings" || fail "the settings file no longer selects JACK"
echo "the app played through JACK, quit through its close button and kept its state in $settings"
