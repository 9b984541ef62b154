# shellcheck shell=bash
# The Windows VST3 plug-in through the VST3 host check built for Windows,
# under Wine, for the system tests that source it after lib.sh and wine.sh
# with a Wine prefix set up.

# The Windows form of Unix path $1: Wine's drive Z: is the Unix root.
windows_path() {
    local path=$1
    echo "Z:${path//\//\\}"
}

# check_vst3_renders HOST_CHECK BUNDLE LINUX_CLI SIGNAL_TOOL CATALOGUE:
# the host check loads BUNDLE (a Windows path, or --installed for the one a
# host finds in the default VST3 folders), checks its parameters against
# CATALOGUE, renders the test signal and round-trips its state; its render
# must be the Linux tarvelo-cli's of the same signal with the same settings
# (no latency compensation, same block size) within 1e-6 at every sample,
# with no lag: once in real time and once offline, as a host's export runs
# it, each with its own oversampling factor. The plug-in reports the larger
# of its two modes' latencies; the factor of the mode not rendered is x1,
# which adds none, so both renders carry the same latency.
check_vst3_renders() {
    local host_check=$1 bundle=$2 cli=$3 signal_tool=$4 catalogue=$5
    [ -x "$cli" ] || fail "the Linux tarvelo-cli is not built ($cli)"
    # The Windows programs get names relative to the working folder.
    # shellcheck disable=SC2154 # tarvelo_work comes from lib.sh, sourced first
    cd "$tarvelo_work" || fail "no work directory"
    cp "$catalogue" catalogue.json || fail "no parameter catalogue at $catalogue"
    "$signal_tool" generate in.wav || fail "could not make the test signal"
    local input_frames
    input_frames=$("$signal_tool" peak in.wav 0,1 | field frames)

    local name mode settings setting host_settings cli_settings host_mode cli_mode
    local cli_latency vst3_latency result
    while read -r name mode settings; do
        host_settings=() cli_settings=()
        for setting in $settings; do
            host_settings+=(--set "$setting")
            cli_settings+=(--set "$setting")
        done
        case $mode in
            realtime) host_mode=() cli_mode=(--realtime) ;;
            offline) host_mode=(--offline) cli_mode=() ;;
        esac
        "$cli" render in.wav cli.wav "${cli_mode[@]}" --no-latency-compensation --block 512 --report "${cli_settings[@]}" \
            >cli.log 2>&1 || fail "$name: tarvelo-cli could not render the reference: $(tail -n 5 cli.log)"
        run_windows "$host_check" "$bundle" in.wav vst3.wav --catalogue catalogue.json --block 512 "${host_mode[@]}" \
            "${host_settings[@]}" >host.log 2>&1 || { cat host.log; fail "$name: the VST3 host check failed"; }
        tr -d '\r' <host.log

        cli_latency=$(sed -n 's/.*"latencySamples": *\([0-9]*\).*/\1/p' cli.log | sed -n 1p)
        vst3_latency=$(tr -d '\r' <host.log | sed -n 's/.*reported latency \([0-9]*\) samples.*/\1/p')
        { [ -n "$cli_latency" ] && [ -n "$vst3_latency" ]; } \
            || fail "$name: no latency reported (tarvelo-cli: '$cli_latency', VST3: '$vst3_latency')"
        [ "$vst3_latency" = "$cli_latency" ] \
            || fail "$name: the plug-in reports $vst3_latency samples of latency, the in-process render $cli_latency"

        result=$("$signal_tool" compare cli.wav 0,1 vst3.wav 0,1 --max-lag 0) || fail "$name: could not compare the renders"
        echo "$name: the Windows VST3 against the Linux tarvelo-cli: $result (latency $vst3_latency)"
        [ "$(field frames <<<"$result")" = "$input_frames" ] \
            || fail "$name: the renders do not overlap over all $input_frames frames of the input: $result"
        holds "$(field max_difference <<<"$result") <= 1e-6" || fail "$name: the renders differ by more than 1e-6: $result"
    done <<'CASES'
real-time-x4-pro-minimum-phase realtime mode=1 saturator=60 clipLevel=-6 ceilingLevel=-1 oversamplingRT=2 oversamplingOffline=0 filterType=1 filterSteepness=2
offline-x16-hard-linear-phase offline mode=2 clipLevel=-3 inputGain=4 oversamplingRT=0 oversamplingOffline=4 filterType=0 filterCutoff=90
CASES
    echo "the Windows VST3 plug-in renders like the Linux renderer in real time and offline"
}
