#!/usr/bin/env bash
# The Windows VST3 bundle as built, loaded under Wine by the VST3 host check
# built for Windows: its parameters are the catalogue's, it renders the test
# signal as the Linux renderer does in real time and offline (within 1e-6, no
# lag) and its state survives a save and a restore into a second instance.
# The bundle has the layout Windows hosts scan, with the framework's
# description of it (moduleinfo.json, written under Wine by the build).
set -uo pipefail
bundle=$1 host_check=$2 linux_cli=$3 signal_tool=$4 catalogue=$5 prefix=$6
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
# shellcheck source=wine.sh
source "$(dirname "$0")/wine.sh"
# shellcheck source=windows-vst3-renders.sh
source "$(dirname "$0")/windows-vst3-renders.sh"

bundle=$(cd "$bundle" 2>/dev/null && pwd) || fail "no VST3 bundle at $1"
[ -f "$bundle/Contents/x86_64-win/Tarvelo.vst3" ] || fail "the bundle has no Contents/x86_64-win/Tarvelo.vst3"
moduleinfo="$bundle/Contents/Resources/moduleinfo.json"
[ -f "$moduleinfo" ] || fail "the bundle has no Contents/Resources/moduleinfo.json"
# The description names the module and its classes as the plug-in does.
python3 - "$moduleinfo" <<'PYTHON' || fail "moduleinfo.json does not describe the plug-in: $(head -c 400 "$moduleinfo")"
import json, re, sys
text = open(sys.argv[1], encoding="utf-8").read()
info = json.loads(re.sub(r",(\s*[}\]])", r"\1", text))  # the SDK's JSON5 allows trailing commas
assert info["Name"] == "Tarvelo", info["Name"]
assert info["Factory Info"]["Vendor"] == "TarveloAudio"
classes = {c["Category"]: c for c in info["Classes"]}
audio = classes["Audio Module Class"]
assert audio["Name"] == "Tarvelo" and audio["Sub Categories"] == ["Fx", "Dynamics", "Distortion"], audio
assert "Component Controller Class" in classes
PYTHON
echo "moduleinfo.json describes the plug-in"

# The host check opens no window; without an X display Wine runs it all the
# same, and no other test's X server is touched.
unset DISPLAY
use_wine_prefix "$prefix"
check_vst3_renders "$host_check" "$(windows_path "$bundle")" "$linux_cli" "$signal_tool" "$catalogue"
