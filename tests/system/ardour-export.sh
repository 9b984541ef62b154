#!/usr/bin/env bash
# Tarvelo in a real DAW: Debian's Ardour 7.3, driven headlessly by its Lua
# interpreter on the Dummy backend (no audio server), exports a stereo track
# through the LV2 and the VST3 plug-in at each setting in the table below.
# Every export must equal the command-line renderer's offline render of the
# same input: lag 0 by cross-correlation and no sample more than 1e-6 apart,
# which holds only if Ardour compensated the latency the plug-in reported.
# Everything Ardour writes stays in the private home and in SCRATCH.
set -uo pipefail
lv2_dir=$1 uri=$2 vst3_bundle=$3 signal_tool=$4 cli=$5 catalogue=$6 scratch=$7
scripts=$(cd "$(dirname "$0")/ardour" && pwd)
# Ardour and its plug-in scanner write temporary files too.
mkdir -p "$scratch" && export TMPDIR=$scratch
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
command -v ardour7-lua >/dev/null || skip "ardour7-lua (ardour) is not installed"
[ -x "$cli" ] || fail "tarvelo-cli is not built ($cli): the reference renders need it"
vst3_bundle=$(cd "$vst3_bundle" 2>/dev/null && pwd) || fail "no VST3 bundle at $3"
# The plug-in's framework opens the X display :0 when DISPLAY is unset; under
# a parallel test run that may be another test's Xvfb, whose exit would take
# the host down with it. A server of this test's own is set instead.
start_xvfb
use_private_home
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
cd "$tarvelo_work" || fail "no work directory"

# Name|parameters as id=value (choices by index, switches 0 or 1). Ardour
# tells the plug-ins that it renders offline only with the export's first
# blocks; where the two oversampling settings differ, the latency reported
# while playing has to hold for the render too.
settings_table=(
    "hard-clip-x4|clipLevel=-6 mode=2 oversamplingRT=2 oversamplingOffline=2 silenceBypass=0"
    "defaults|"
    "x1-playing-x4-rendering|clipLevel=-6 mode=2 oversamplingRT=0 oversamplingOffline=2 silenceBypass=0"
)
formats=(LV2 VST3)
attempts=3 rate=48000

# The export preset and its format, where Ardour looks for the user's own.
mkdir -p "$HOME/.config/ardour7/export"
cp "$scripts/float32.format" "$scripts/float32.preset" "$HOME/.config/ardour7/export/"
preset=$(sed -n 's/.*<ExportPreset id="\([^"]*\)".*/\1/p' "$scripts/float32.preset")

# The LV2 bundle through LV2_PATH. The VST3 bundle goes where Ardour looks,
# and Ardour's own scanner indexes it; Ardour trusts that index only when the
# module is older than it, so the copy is dated a minute back.
export LV2_PATH=$lv2_dir
scanner=$(dpkg -L ardour 2>/dev/null | grep '/ardour-vst3-scanner$' | sed -n 1p)
[ -x "$scanner" ] || fail "the ardour package has no ardour-vst3-scanner"
mkdir -p "$HOME/.vst3"
cp -r "$vst3_bundle" "$HOME/.vst3/"
find "$HOME/.vst3" -name '*.so' -exec touch -d '-1 minute' {} +
LD_LIBRARY_PATH="$(dirname "$scanner")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    "$scanner" -f -q "$HOME/.vst3/$(basename "$vst3_bundle")" >vst3-scan.log 2>&1 \
    || fail "ardour-vst3-scanner failed: $(tail -n 5 vst3-scan.log)"
vst3_uid=$(cat "$HOME"/.cache/ardour7/vst/*.v3i 2>/dev/null | sed -n 's/.*<VST3Info uid="\([0-9A-F]*\)".*/\1/p' | sed -n 1p)
[ -n "$vst3_uid" ] || fail "ardour-vst3-scanner indexed no plug-in class: $(tail -n 5 vst3-scan.log)"
plugin_id() { case $1 in LV2) echo "$uri" ;; VST3) echo "$vst3_uid" ;; esac; }

"$signal_tool" generate in.wav --start-loud || fail "could not make the test signal"
frames=$("$signal_tool" peak in.wav 0,1 | field frames)
export TARVELO_RATE=$rate TARVELO_FRAMES=$frames TARVELO_PRESET=$preset

# The session: one track holding in.wav, made once and copied for each export.
for ((attempt = 1; attempt <= attempts; attempt++)); do
    rm -rf template
    TARVELO_SESSION_DIR="$tarvelo_work/template" timeout 60 ardour7-lua "$scripts/create-session.lua" >create.log 2>&1
    grep -q '^session created' create.log && break
done
grep -q '^session created' create.log || fail "Ardour could not make the session: $(grep -v 'Ignored format' create.log | tail -n 5)"
session_file="$tarvelo_work/template/tarvelo.ardour"
sed -i -e "s|<Source name=\"input%L.wav\"\(.*\) channel=\"0\"|<Source name=\"$tarvelo_work/in.wav\"\1 channel=\"0\"|" \
       -e "s|<Source name=\"input%R.wav\"\(.*\) channel=\"0\"|<Source name=\"$tarvelo_work/in.wav\"\1 channel=\"1\"|" "$session_file"
[ "$(grep -c "<Source name=\"$tarvelo_work/in.wav\"" "$session_file")" = 2 ] \
    || fail "the session's sources are not where the bounce left them: $(grep '<Source ' "$session_file")"
rm -rf "$tarvelo_work"/template/interchange/*/audiofiles/* "$tarvelo_work"/template/peaks/*

# "id=value ..." as the export script's "id|name|min|max|value;..." from the
# parameter catalogue.
control_settings() {
    python3 - "$catalogue" "$@" <<'PY'
import json, sys
catalogue = {p["id"]: p for p in json.load(open(sys.argv[1]))}
entries = []
for setting in sys.argv[2:]:
    id, value = setting.split("=", 1)
    p = catalogue[id]
    low, high = (p["min"], p["max"]) if p["kind"] == "float" else (0, len(p["choices"]) - 1) if p["kind"] == "choice" else (0, 1)
    entries.append(f"{id}|{p['name']}|{low}|{high}|{value}")
print(";".join(entries))
PY
}

# Exports with the plug-in in FORMAT at the settings into OUT. Ardour 7.3 can
# crash as it shuts down after the export is written, so the file decides:
# up to $attempts tries for a complete one.
ardour_export() {
    local format=$1 settings=$2 out=$3 attempt status
    for ((attempt = 1; attempt <= attempts; attempt++)); do
        rm -rf session "$out" export && cp -r template session && mkdir export
        TARVELO_SESSION_DIR="$tarvelo_work/session" TARVELO_OUT_DIR="$tarvelo_work/export" \
            TARVELO_FORMAT=$format TARVELO_PLUGIN=$(plugin_id "$format") TARVELO_SETTINGS=$settings \
            timeout 60 ardour7-lua "$scripts/export.lua" >export.log 2>&1
        status=$?
        # A failed step of the script is not the shutdown crash; trying again would not help.
        grep -q '^Error: ' export.log && fail "Ardour could not export through $format: $(grep '^Error: ' export.log)"
        if grep -q '^exported' export.log && [ -f export/export.wav ] \
           && [ "$("$signal_tool" peak export/export.wav 0,1 | field frames)" = "$frames" ]; then
            mv export/export.wav "$out"
            [ "$status" = 0 ] || echo "  (Ardour exited with status $status after writing the export)"
            grep '^latency before' export.log | sed 's/^/  /'
            return 0
        fi
        echo "  attempt $attempt: no complete export (status $status): $(grep -v 'Ignored format' export.log | tail -n 3 | tr '\n' ' ')"
    done
    fail "Ardour wrote no complete export through $format in $attempts attempts"
}

failures=0
for entry in "${settings_table[@]}"; do
    name=${entry%%|*}
    read -r -a settings <<<"${entry#*|}"
    cli_settings=()
    for setting in "${settings[@]}"; do cli_settings+=(--set "$setting"); done
    "$cli" render in.wav "reference-$name.wav" "${cli_settings[@]}" >cli.log 2>&1 \
        || fail "tarvelo-cli could not render the reference: $(tail -n 5 cli.log)"
    controls=$(control_settings "${settings[@]}") || fail "could not read the parameter catalogue"

    for format in "${formats[@]}"; do
        echo "$format, $name: ${settings[*]:-(defaults)}"
        ardour_export "$format" "$controls" "ardour-$format-$name.wav"
        result=$("$signal_tool" compare "reference-$name.wav" 0,1 "ardour-$format-$name.wav" 0,1 --max-lag 4096) \
            || fail "could not compare the export"
        echo "  Ardour's export against tarvelo-cli: $result"
        if [ "$(field lag <<<"$result")" != 0 ] || [ "$(field frames <<<"$result")" != "$frames" ] \
           || ! holds "$(field max_difference <<<"$result") <= 1e-6"; then
            echo "  FAIL: the $format export at $name is not the offline render"
            failures=$((failures + 1))
        fi
    done
done

[ "$failures" = 0 ] || fail "$failures of the exports differ from tarvelo-cli's render"
echo "Ardour's exports through the LV2 and the VST3 plug-in equal tarvelo-cli's renders"
