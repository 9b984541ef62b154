#!/usr/bin/env bash
# The LV2 plug-in in a real host: Debian's jalv runs it on a private JACK
# server with a few parameters set, a JACK client plays the test signal
# through it and records the result, and that must match the command-line
# renderer's real-time render of the same signal with the same settings
# within 1e-4, once aligned by cross-correlation.
set -uo pipefail
bundle_dir=$1 uri=$2 probe=$3 signal_tool=$4 cli=$5
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
command -v lv2ls >/dev/null || skip "lv2ls (lilv-utils) is not installed"
command -v jalv >/dev/null || skip "jalv is not installed"
[ -x "$cli" ] || fail "tarvelo-cli is not built ($cli): the reference render needs it"

export LV2_PATH="$bundle_dir"
lv2ls | grep -x "$uri" >/dev/null || fail "lv2ls does not list $uri (LV2_PATH=$LV2_PATH)"

# The plug-in's framework opens the X display :0 when DISPLAY is unset; under
# a parallel test run that may be another test's Xvfb, whose exit would take
# the host down with it. A server of this test's own is set instead.
start_xvfb
start_jackd
cd "$tarvelo_work" || fail "no work directory"
"$signal_tool" generate in.wav || fail "could not make the test signal"

# jalv names its controls after the parameter URIs; values are real values.
settings=(mode=0 clipLevel=-8 oversamplingRT=3 filterSteepness=0 ceilingLevel=-0.5)
controls=()
for setting in "${settings[@]}"; do controls+=(-c "tarveloaudio_tarvelo_$setting"); done

# The probe opens its JACK clients before jalv opens its own, then waits for
# jalv's ports, records them and, as a reference, what it played.
"$probe" --play in.wav --to tarvelo-lv2:audio_in_1,tarvelo-lv2:audio_in_2 --record rec.wav \
         --from tarvelo-lv2:audio_out_1,tarvelo-lv2:audio_out_2,jack-probe-play:out_1,jack-probe-play:out_2 \
         --timeout 30 >probe.log 2>&1 &
probe_pid=$!
tarvelo_pids+=("$probe_pid")
wait_for_line probe.log ready 20 "$probe_pid"

# jalv reads commands from its standard input and quits at its end: a pipe
# held open here keeps it running until the test is done with it. Without a
# UI (-s finds none it can show) jalv would not pass the -c values on to the
# plug-in's parameters.
mkfifo jalv.in
jalv -n tarvelo-lv2 -x -s "${controls[@]}" "$uri" <jalv.in >jalv.log 2>&1 &
jalv_pid=$!
tarvelo_pids+=("$jalv_pid")
exec {jalv_in}>jalv.in

wait "$probe_pid" || fail "the JACK probe failed: $(tail -n 5 probe.log); jalv log: $(tail -n 20 jalv.log)"
cat probe.log
exec {jalv_in}>&-
wait_for_exit "$jalv_pid" 10 || fail "jalv did not exit cleanly; log: $(tail -n 20 jalv.log)"

reference=$("$signal_tool" compare in.wav 0,1 rec.wav 2,3 --max-lag 4096) || fail "could not compare the reference"
{ [ "$(field lag <<<"$reference")" = 0 ] && [ "$(field max_difference <<<"$reference")" = 0.000e+00 ]; } \
    || fail "the probe's reference is not the played signal: $reference"

cli_settings=()
for setting in "${settings[@]}"; do cli_settings+=(--set "$setting"); done
"$cli" render in.wav cli.wav --realtime --no-latency-compensation --block 512 "${cli_settings[@]}" >cli.log 2>&1 \
    || fail "tarvelo-cli could not render the reference: $(tail -n 5 cli.log)"

result=$("$signal_tool" compare cli.wav 0,1 rec.wav 0,1 --max-lag 4096) || fail "could not compare jalv's output"
echo "jalv against tarvelo-cli: $result"
echo "peak of jalv's output: $("$signal_tool" peak rec.wav 0,1 | field peak_db) dBFS (clip level -8 dB, Soft Clip Classic)"

[ "$(field frames <<<"$result")" = "$(field of <<<"$result")" ] || fail "jalv's recording does not cover the render: $result"
holds "$(field max_difference <<<"$result") <= 1e-4" || fail "jalv's output differs from tarvelo-cli's by more than 1e-4: $result"
holds "$(field correlation <<<"$result") > 0.99" || fail "jalv's output does not follow tarvelo-cli's: $result"
echo "jalv ran $uri on JACK and its output matches tarvelo-cli's"
