#!/usr/bin/env bash
# The VST3 bundle through the framework's VST3 hosting: vst3-host-check loads
# it as a host would, checks its parameters, renders the test signal
# with a few parameters set and round-trips its state through the plug-in
# interface; its render must equal the in-process processor's render of the
# same signal with the same settings (tarvelo-cli, real-time oversampling, no
# latency compensation, same block size), later only by the delay a plug-in
# adds so that it reports the larger of its real-time and render latencies.
set -uo pipefail
bundle=$1 host_check=$2 signal_tool=$3 cli=$4 catalogue=$5
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# The plug-in's framework opens the X display :0 when DISPLAY is unset; under
# a parallel test run that may be another test's Xvfb, whose exit would take
# the host down with it. A server of this test's own is set instead.
start_xvfb
[ -x "$cli" ] || fail "tarvelo-cli is not built ($cli): the in-process render needs it"
bundle=$(cd "$bundle" 2>/dev/null && pwd) || fail "no VST3 bundle at $1"
cd "$tarvelo_work" || fail "no work directory"

settings=(mode=1 saturator=60 clipLevel=-6 ceilingLevel=-1 oversamplingRT=2 filterType=1 filterSteepness=2)
host_settings=() cli_settings=()
for setting in "${settings[@]}"; do
    host_settings+=(--set "$setting")
    cli_settings+=(--set "$setting")
done

"$signal_tool" generate in.wav || fail "could not make the test signal"
"$cli" render in.wav cli.wav --realtime --no-latency-compensation --block 512 --report "${cli_settings[@]}" >cli.log 2>&1 \
    || fail "tarvelo-cli could not render the reference: $(tail -n 5 cli.log)"
"$host_check" "$bundle" in.wav vst3.wav --catalogue "$catalogue" --block 512 "${host_settings[@]}" >host.log \
    || { cat host.log; fail "the VST3 host check failed"; }
cat host.log

cli_latency=$(sed -n 's/.*"latencySamples": *\([0-9]*\).*/\1/p' cli.log)
vst3_latency=$(sed -n 's/.*reported latency \([0-9]*\) samples.*/\1/p' host.log)
{ [ -n "$cli_latency" ] && [ -n "$vst3_latency" ]; } || fail "no latency reported (tarvelo-cli: '$cli_latency', VST3: '$vst3_latency')"
lag=$((vst3_latency - cli_latency))

result=$("$signal_tool" compare cli.wav 0,1 vst3.wav 0,1 --max-lag 4096) || fail "could not compare the renders"
echo "VST3 against tarvelo-cli: $result (latencies: VST3 $vst3_latency, in-process $cli_latency)"
[ "$(field lag <<<"$result")" = "$lag" ] || fail "the VST3 render is not shifted by the difference of the latencies ($lag): $result"
# The renderer also flushes the latency's worth of tail; the host renders the input's length.
[ "$(field frames <<<"$result")" = "$(($("$signal_tool" peak in.wav 0,1 | field frames) - lag))" ] \
    || fail "the renders do not overlap over the whole input: $result"
holds "$(field max_difference <<<"$result") <= 1e-6" || fail "the VST3 render differs from the in-process render: $result"
holds "$(field correlation <<<"$result") > 0.99" || fail "the VST3 render does not follow the in-process render: $result"
echo "the VST3 bundle renders like the in-process processor"
