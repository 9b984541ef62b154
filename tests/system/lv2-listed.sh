#!/usr/bin/env bash
# lilv finds the built LV2 bundle by its URI and reads the plug-in's name.
set -uo pipefail
bundle_dir=$1 uri=$2
source "$(dirname "$0")/lib.sh"
command -v lv2info >/dev/null || skip "lv2info (lilv-utils) is not installed"

export LV2_PATH="$bundle_dir"
lv2ls | grep -qx "$uri" || fail "lv2ls does not list $uri (LV2_PATH=$LV2_PATH)"
info=$(lv2info "$uri") || fail "lv2info failed for $uri"
grep -Eq '^[[:space:]]*Name:[[:space:]]+Tarvelo$' <<<"$info" || fail "lv2info does not name the plug-in Tarvelo: $(head -n 5 <<<"$info")"
echo "lv2info lists $uri as Tarvelo"
