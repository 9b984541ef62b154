#!/usr/bin/env bash
# Runs a Windows program of the Windows build under Wine while the build runs:
# the cross build's emulator (CMAKE_CROSSCOMPILING_EMULATOR), which the
# framework's VST3 step uses to run its moduleinfo.json writer.
#   wine-tool.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# PREFIX is a Wine prefix of the build's own (made on first use), so nothing
# outside the build tree is touched. An argument that is an absolute Unix path
# is handed over as the same file on Wine's drive Z: (the Unix root), with
# forward slashes as CMake writes paths on Windows too (the VST3 describer
# takes the module's name from after the last one).
set -euo pipefail
prefix=$1
shift
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$wine" ] || { echo "wine-tool.sh: wine64 is not installed" >&2; exit 1; }

# A home inside the prefix too: Wine writes menu entries and file types for
# the desktop there.
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" HOME="$prefix/home"
# No window is wanted; without a display Wine says so once and goes on.
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$prefix" "$HOME"
if [ ! -f "$prefix/system.reg" ]; then
    "$wine" wineboot --init >"$prefix.wineboot.log" 2>&1 \
        || { tail -n 20 "$prefix.wineboot.log" >&2; exit 1; }
fi

arguments=()
for argument in "$@"; do
    case $argument in
        /*) arguments+=("Z:$argument") ;;
        *) arguments+=("$argument") ;;
    esac
done

status=0
"$wine" "${arguments[@]}" </dev/null || status=$?
# The prefix's Wine server would outlive the build step, holding its output
# open; it is the build's own, started for this step.
"$(dirname "$(readlink -f "$wine")")/wineserver" -k 2>/dev/null || true
exit "$status"
