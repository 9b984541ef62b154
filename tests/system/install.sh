#!/usr/bin/env bash
# `cmake --install` into a private home and prefix: the app lands in
# PREFIX/bin, the VST3 and LV2 bundles in ~/.vst3 and ~/.lv2, and lilv finds
# the installed LV2 plug-in there. A second install replaces the bundles whole.
set -uo pipefail
build_dir=$1 uri=$2
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
use_private_home
unset TARVELO_VST3_DIR TARVELO_LV2_DIR DESTDIR
prefix="$tarvelo_work/prefix"

cmake --install "$build_dir" --prefix "$prefix" >"$tarvelo_work/install.log" 2>&1 \
    || fail "cmake --install failed: $(tail -n 5 "$tarvelo_work/install.log")"

[ -x "$prefix/bin/Tarvelo" ] || fail "no app at $prefix/bin/Tarvelo"
[ -f "$HOME/.vst3/Tarvelo.vst3/Contents/x86_64-linux/Tarvelo.so" ] || fail "no VST3 bundle in $HOME/.vst3"
[ -f "$HOME/.vst3/Tarvelo.vst3/Contents/Resources/moduleinfo.json" ] || fail "the VST3 bundle lacks its module info"
for file in manifest.ttl dsp.ttl libTarvelo.so; do
    [ -f "$HOME/.lv2/Tarvelo.lv2/$file" ] || fail "the LV2 bundle in $HOME/.lv2 lacks $file"
done

if command -v lv2ls >/dev/null; then
    LV2_PATH="$HOME/.lv2" lv2ls | grep -x "$uri" >/dev/null || fail "lv2ls does not find $uri in $HOME/.lv2"
fi

touch "$HOME/.lv2/Tarvelo.lv2/stale.ttl"
cmake --install "$build_dir" --prefix "$prefix" >>"$tarvelo_work/install.log" 2>&1 || fail "the second install failed"
[ ! -e "$HOME/.lv2/Tarvelo.lv2/stale.ttl" ] || fail "the second install kept a file the build does not make"
echo "installed $prefix/bin/Tarvelo, $HOME/.vst3/Tarvelo.vst3 and $HOME/.lv2/Tarvelo.lv2"
