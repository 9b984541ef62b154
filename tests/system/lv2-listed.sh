#!/usr/bin/env bash
# lilv finds the built LV2 bundle by its URI and shows the plug-in's name, its
# audio and latency ports, its one preset by name and the host features it
# requires.
set -uo pipefail
bundle_dir=$1 uri=$2
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
command -v lv2info >/dev/null || skip "lv2info (lilv-utils) is not installed"

export LV2_PATH="$bundle_dir"
lv2ls | grep -x "$uri" >/dev/null || fail "lv2ls does not list $uri (LV2_PATH=$LV2_PATH)"
info=$(lv2info "$uri") || fail "lv2info failed for $uri"
grep -Eq '^[[:space:]]*Name:[[:space:]]+Tarvelo$' <<<"$info" || fail "lv2info does not name the plug-in Tarvelo: $(head -n 5 <<<"$info")"

for port in audio_in_1 audio_in_2 audio_out_1 audio_out_2 latency; do
    grep -Eq "^[[:space:]]+Symbol:[[:space:]]+$port\$" <<<"$info" || fail "lv2info shows no port $port"
done
grep -Eq '^[[:space:]]*Has latency:[[:space:]]+yes' <<<"$info" || fail "lv2info shows no latency port"

# The one program is a preset, and hosts list it by its label.
presets=$(sed -n '/Presets:/,/Port 0:/p' <<<"$info")
grep -Eq '^[[:space:]]+Tarvelo$' <<<"$presets" || fail "lv2info shows no preset labelled Tarvelo: $presets"

# The framework's LV2 wrapper needs these from every host.
required=$(sed -n '/Required Features:/,/Optional Features:/p' <<<"$info")
for feature in http://lv2plug.in/ns/ext/options#options http://lv2plug.in/ns/ext/urid#map \
               http://lv2plug.in/ns/ext/buf-size#boundedBlockLength; do
    grep -qF "$feature" <<<"$required" || fail "lv2info does not list the required feature $feature"
done
echo "lv2info lists $uri as Tarvelo with its audio and latency ports, its preset and its required features"
