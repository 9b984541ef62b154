#!/usr/bin/env bash
# The Windows renderer under Wine gives the Linux renderer's output: the host
# tests' signal at offline x16 and x64 through a few settings, within 1e-6 at
# every sample (the compilers and their maths libraries differ, the algorithm
# does not), with no lag and no sample missing; and its parameter catalogue is
# the Linux one.
set -uo pipefail
windows_cli=$1 linux_cli=$2 signal_tool=$3 golden=$4 prefix=$5
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=wine.sh
source "$(dirname "$0")/wine.sh"
use_wine_prefix "$prefix"

# Wine maps the Unix file system to a drive of its own, so the Windows program
# gets names relative to the working folder.
cd "$tarvelo_work" || fail "no work directory"
"$signal_tool" generate input.wav || fail "could not make the test signal"

while read -r name settings; do
    for oversampling in x16 x64; do
        case="$name at $oversampling"
        # shellcheck disable=SC2086 # the settings are separate words
        "$linux_cli" render input.wav linux.wav --set oversamplingOffline=$oversampling $settings >/dev/null \
            || fail "$case: the Linux renderer failed"
        # shellcheck disable=SC2086
        run_windows "$windows_cli" render input.wav windows.wav --set oversamplingOffline=$oversampling $settings \
            >windows.log 2>&1 || fail "$case: the Windows renderer failed: $(tail -n 5 windows.log)"
        result=$("$signal_tool" compare linux.wav 0,1 windows.wav 0,1 --max-lag 0) \
            || fail "$case: could not compare the renders"
        echo "$case: $result"
        frames=$("$signal_tool" peak linux.wav 0 | field frames)
        holds "$(field max_difference <<<"$result") <= 1e-6" || fail "$case: the renders differ by more than 1e-6"
        [ "$(field frames <<<"$result")" = "$frames" ] || fail "$case: the Windows render covers not all $frames frames"
    done
done <<'CASES'
defaults
hard-clip-at-minus-3-dB --set clipLevel=-3 --set mode=2
classic-minimum-phase --set mode=0 --set filterType=Minimum-Phase --set ceilingOn=on
pro-saturated-steep --set saturator=80 --set filterSteepness=2 --set filterCutoff=90
CASES

run_windows "$windows_cli" params --json >params.json 2>params.log || fail "params --json failed: $(tail -n 5 params.log)"
# The catalogue's lines end in CR LF, and the Windows console turns each LF
# into CR LF again: lines are compared without their CRs.
tr -d '\r' <"$golden" >golden.json
tr -d '\r' <params.json | diff -u golden.json - || fail "the Windows parameter catalogue differs from the Linux one"
echo "the parameter catalogue matches"
