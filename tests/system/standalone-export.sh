#!/usr/bin/env bash
# The standalone app exports a file as a user does it: started as "Tarvelo
# song.wav" under a private X server with saved settings, Export... is
# clicked in its file row, a path is typed into the save dialog and the bit
# depth confirmed (Automatic, then 16-bit chosen from its menu). The files
# must be, byte for byte, what tarvelo-cli render song.wav OUT --state S
# (--bit-depth 16) writes, where S is the state the app saved as it quit, and
# the summary it writes must give the figures of that render's report. The
# file playing is refused as the output. An export onto a full disk (a 1 MiB
# tmpfs of the test's own, which needs root) must fail with a reason, keep
# the old file and leave no temporary file; so must Cancel, and closing the
# window, during the export of a long file. The app writes the outcome of
# each export on stdout.
set -uo pipefail
app=$1 cli=$2 signal_tool=$3 state_tool=$4 bounds_tool=$5
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
command -v xdotool >/dev/null || skip "xdotool is not installed"
command -v import >/dev/null || skip "ImageMagick's import is not installed"
# With one of these the app would use the desktop's own save dialog.
for dialog in zenity kdialog; do
    command -v "$dialog" >/dev/null && skip "$dialog is installed: the app would use its dialog instead of its own"
done

start_xvfb
use_private_home
cd "$tarvelo_work" || fail "no work directory"
settings="$HOME/.config/Tarvelo.settings"
mkdir -p "$(dirname "$settings")"
# The input not muted: the bar that would say so would sit between the file
# row and the editor.
cat >"$settings" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
EOF

# Settings other than the defaults, so a render without them would differ.
"$state_tool" set "$settings" clipLevel -7.5 || fail "could not seed the saved state"
"$state_tool" set "$settings" outputGain 1.5 || fail "could not seed the saved state"
# The costliest filter, so that the long file below takes seconds to export.
"$state_tool" set "$settings" filterSteepness 2 || fail "could not seed the saved state"
"$signal_tool" generate song.wav || fail "could not make the test signal"

can_fill_disk=no
if [ "$(id -u)" -eq 0 ]; then
    mkdir disk
    if mount -t tmpfs -o size=1m tarvelo-full-disk disk 2>mount.log; then
        can_fill_disk=yes
        trap 'umount disk 2>/dev/null; tarvelo_cleanup' EXIT
    fi
fi

# Starts the app with file $1 and sets app_pid, window, editor_x and
# editor_y. Its stdout is appended to, so that it can be emptied between
# exports.
start_app() {
    "$app" "$1" >>app.out 2>>app.log &
    app_pid=$!
    tarvelo_pids+=("$app_pid")
    window=$(wait_for_window Tarvelo 60) || fail "no window titled Tarvelo; app log: $(tail -n 20 app.log)"
    local bounds
    bounds=$(find_editor_bounds "$window" "$bounds_tool" 17222F 50) || fail "no editor on the window's screenshot"
    read -r editor_x editor_y _ _ <<<"$bounds"
}

# Waits up to $2 s for a line starting with $1 on the app's stdout, then
# prints that line and the ones after it.
wait_for_outcome() {
    local start=$1 limit=$2 i
    for ((i = 0; i < limit * 10; i++)); do
        if grep -q "^$start" app.out; then
            sed -n "/^$start/,\$p" app.out
            return 0
        fi
        kill -0 "$app_pid" 2>/dev/null || fail "the app ended during the export: $(tail -n 5 app.log)"
        sleep 0.1
    done
    fail "no \"$start\" from the app within ${limit}s; it wrote: $(cat app.out)"
}

# Prints the width and height of window $1.
window_size() {
    local geometry
    geometry=$(xdotool getwindowgeometry --shell "$1")
    echo "$(sed -n 's/^WIDTH=//p' <<<"$geometry") $(sed -n 's/^HEIGHT=//p' <<<"$geometry")"
}

# Clicks Export... (right of Open... in the row above the editor), types
# path $1 into the save dialog and confirms it, confirms replacing an
# existing file, and accepts the bit depth the dialog offers, or chooses the
# one $3 places down its list; or, when $2 is not empty, closes the message
# titled $2 that refuses the file.
export_to() {
    local path=$1 refusal=${2:-} choice=${3:-0} dialog width height
    xdotool mousemove --window "$window" $((editor_x + 117)) $((editor_y - 16)) click 1
    dialog=$(wait_for_window "Export the file through Tarvelo as WAV, FLAC or Ogg Vorbis" 20) \
        || fail "Export... opened no save dialog"
    sleep 0.5
    # The file name box, 63 px above the dialog's bottom, holds a suggestion:
    # the typed path replaces it. The first Return takes the folder from it,
    # the second saves.
    read -r width height < <(window_size "$dialog")
    xdotool mousemove --window "$dialog" $((width / 2)) $((height - 63)) click 1
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 20 "$path"
    xdotool key Return
    sleep 0.3
    xdotool key Return
    if [ -e "$path" ]; then
        wait_for_window "File already exists" 10 >/dev/null || fail "no question before replacing $path"
        sleep 0.3
        xdotool key Return
    fi
    if [ -n "$refusal" ]; then
        close_message "$refusal"
        return
    fi
    dialog=$(wait_for_window Export 10) || fail "no bit depth asked for after the save dialog"
    sleep 0.3
    if [ "$choice" -eq 0 ]; then
        xdotool key Return
        return
    fi
    # By the dialog's layout: the bit depth's menu is centred 81 px above
    # its bottom, opens below it with items 20 px high, and Export is the
    # left of the two buttons centred 31 px above the bottom.
    read -r width height < <(window_size "$dialog")
    xdotool mousemove --window "$dialog" $((width / 2)) $((height - 81)) click 1
    sleep 0.5
    xdotool mousemove --window "$dialog" $((width / 2)) $((height - 81 + 23 + 20 * choice)) click 1
    sleep 0.3
    xdotool mousemove --window "$dialog" $((width / 2 - 53)) $((height - 31)) click 1
}

# Closes the message window titled $1 that ends an export.
close_message() {
    wait_for_window "$1" 10 >/dev/null || fail "no message window titled \"$1\""
    sleep 0.3
    xdotool key Return
    sleep 0.5
}

start_app song.wav

# The file playing cannot be the output.
cp song.wav song-before.wav
export_to "$tarvelo_work/song.wav" "Cannot export"
cmp song.wav song-before.wav || fail "exporting onto the file playing changed it"

export_to "$tarvelo_work/exported.wav"
summary=$(wait_for_outcome "Export finished" 120)
echo "$summary"
close_message "Export finished"

# 16-bit, the first choice after Automatic.
: >app.out
export_to "$tarvelo_work/exported-16.wav" "" 1
wait_for_outcome "Export finished" 120 >/dev/null
close_message "Export finished"

if [ "$can_fill_disk" = yes ]; then
    echo "the old output" >disk/out.wav
    free=$(df --output=avail -B 4096 disk | sed -n 2p)
    dd if=/dev/zero of=disk/filler bs=4096 count=$((free - 2)) 2>/dev/null
    [ "$(df --output=avail -B 4096 disk | sed -n 2p)" -le 2 ] || fail "could not fill the disk"
    : >app.out
    export_to "$tarvelo_work/disk/out.wav"
    failure=$(wait_for_outcome "Export failed" 120)
    echo "$failure"
    grep -E 'cannot (finish|write)' >/dev/null <<<"$failure" || fail "the failed export gives no reason: $failure"
    [ "$(cat disk/out.wav)" = "the old output" ] || fail "the export onto a full disk changed the old out.wav"
    left=$(find disk -mindepth 1 -not -name out.wav -not -name filler)
    [ -z "$left" ] || fail "the failed export left files behind: $left"
    close_message "Export failed"
else
    echo "SKIPPED the full disk: mounting a small file system needs root"
fi

click_close_button "$window"
wait_for_exit "$app_pid" 30 || fail "the app did not exit cleanly"

# The state it had, as it saved it on quitting, rendered by the command line.
"$state_tool" save "$settings" app.state || fail "the app saved no state"
[ "$("$state_tool" get "$settings" clipLevel)" = "-7.5000" ] || fail "the app did not keep the seeded settings"
"$cli" render song.wav reference.wav --state app.state --report >report.json || fail "tarvelo-cli could not render the reference"
cmp exported.wav reference.wav || fail "the exported file is not what tarvelo-cli render --state writes"
"$cli" render song.wav reference-16.wav --state app.state --bit-depth 16 >/dev/null || fail "tarvelo-cli could not render the 16-bit reference"
cmp exported-16.wav reference-16.wav || fail "the 16-bit export is not what tarvelo-cli render --state --bit-depth 16 writes"

# The summary's figures are the report's, as its JSON rounds them.
expected=$(python3 - report.json <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
def f(v, unit, none="none"):
    return none if v is None else "%.2f %s" % (v, unit)
def loud(side):
    return "integrated loudness %s, loudness range %s" % (f(side["integratedLufs"], "LUFS"), f(side["loudnessRangeLu"], "LU"))
i, o = r["input"], r["output"]
print("Input: peak %s, true peak %s, %s" % (f(i["peakDbfs"], "dBFS", "-inf dBFS"), f(i["truePeakDbtp"], "dBTP", "-inf dBTP"), loud(i)))
print("Output: peak %s, true peak %s, %s" % (f(o["peakDbfs"], "dBFS", "-inf dBFS"), f(o["truePeakDbtp"], "dBTP", "-inf dBTP"), loud(o)))
for w in r["warnings"]:
    print("Warning: " + w)
PY
) || fail "cannot read the report"
while IFS= read -r line; do
    grep -Fx -- "$line" >/dev/null <<<"$summary" || fail "the summary lacks \"$line\": $summary"
done <<<"$expected"

# Cancel, and closing the window, while a long file is exported: neither the
# file nor its temporary file is left. Four minutes of noise take seconds.
python3 - long.wav <<'PY' || fail "could not make the long file"
import os, struct, sys
data = os.urandom(4 * 60 * 48000 * 4)
with open(sys.argv[1], "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt "
            + struct.pack("<IHHIIHH", 16, 1, 2, 48000, 48000 * 4, 4, 16) + b"data" + struct.pack("<I", len(data)) + data)
PY

# Waits up to 20 s for the export's temporary file to appear: it runs.
wait_for_temporary() {
    local i
    for ((i = 0; i < 200; i++)); do
        [ -n "$(find . -maxdepth 1 -name '.long-out.wav_temp*')" ] && return 0
        sleep 0.1
    done
    fail "the export of long.wav did not start: $(cat app.out)"
}

nothing_left() {
    local left
    left=$(find . -maxdepth 1 -name '*long-out.wav*')
    [ -z "$left" ] || fail "$1 left files behind: $left"
}

: >app.out
start_app long.wav
export_to "$tarvelo_work/long-out.wav"
wait_for_temporary
# Cancel is where Export... was.
xdotool mousemove --window "$window" $((editor_x + 117)) $((editor_y - 16)) click 1
wait_for_outcome "Export cancelled" 30 >/dev/null
close_message "Export cancelled"
nothing_left "Cancel"

export_to "$tarvelo_work/long-out.wav"
wait_for_temporary
click_close_button "$window"
wait_for_exit "$app_pid" 30 || fail "the app did not exit cleanly during an export"
nothing_left "Closing the window during an export"

echo "the app exported song.wav as tarvelo-cli render --state writes it, cancels and quits cleanly during one, with the report's figures in its summary"
