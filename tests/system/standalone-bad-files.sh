#!/usr/bin/env bash
# Files the app is asked to play that are not what they seem, one case a
# row: each is named on the command line ("Tarvelo FILE") on a JACK server
# at 48 kHz, and the app must say why it cannot play it (a message box with
# the title given) or play what the file holds (sound at its outputs, no
# message), and never crash: it answers a mouse move over its Open button
# within a second, and quits cleanly through its close button.
set -uo pipefail
app=$1 probe=$2 cli=$3 bounds_tool=$4
here=$(dirname "$0")
# shellcheck source=lib.sh
source "$here/lib.sh"
start_app_session
playback() { python3 "$here/file-playback.py" "$@"; }
playback silence silence.wav 4 || fail "could not make the silence"

cannot_open="Cannot open the file"
warnings="The file opened with warnings"
cannot_play_on="Cannot play the file on"

# CASE|FILE|EXPECTED: "plays", or "message:TITLE", or both ("plays,message:TITLE").
# A file made by make_CASE; act_CASE (if any) runs while it plays.
cases=(
    "not audio|notes.wav|message:$cannot_open"
    "empty|empty.wav|message:$cannot_open"
    "named pipe|pipe.wav|message:$cannot_open"
    "truncated WAV|truncated.wav|plays,message:$warnings"
    "damaged FLAC|damaged.flac|plays"
    "deleted while playing|deleted.wav|plays"
    "96 kHz on a 48 kHz device|high-rate.wav|plays"
)

make_not_audio() { printf 'These are notes, not audio.\n%.0s' {1..200} >"$1"; }
make_empty() { : >"$1"; }
make_named_pipe() { mkfifo "$1"; }
# The header claims eight seconds; the data ends after four, which play (the
# length shown is what the file holds), with a warning that says so.
make_truncated_WAV() {
    playback sine full.wav 48000 8 && head -c $((44 + 4 * 48000 * 8)) full.wav >"$1"
}
# 4000 bytes in the middle of its frames overwritten (with "U", which holds
# no frame's sync code): the decoder finds checksums that fail and gives
# silence for those frames.
make_damaged_FLAC() {
    playback sine plain.wav 48000 8 && "$cli" render plain.wav "$1" >/dev/null || return 1
    local size; size=$(stat -c %s "$1")
    head -c 4000 /dev/zero | tr '\0' U | dd of="$1" bs=1 seek=$((size / 2)) conv=notrunc status=none
}
make_deleted_while_playing() { playback sine "$1" 48000 10; }
act_deleted_while_playing() { rm -f "$1"; }
make_96_kHz_on_a_48_kHz_device() { playback sine "$1" 96000 6; }

# The Open button's picture must change within a second of the mouse coming
# over it (the framework's buttons light up), so the app's message thread is
# not stuck.
answers_within_a_second() {
    local window=$1 x=$2 y=$3
    xdotool mousemove --window "$window" $((x + 140)) "$y"
    sleep 0.5
    import -window "$window" -crop 60x16+$((x + 11))+$((y - 8)) +repage before.rgb 2>>import.log || return 1
    xdotool mousemove --window "$window" $((x + 41)) "$y"
    sleep 1
    import -window "$window" -crop 60x16+$((x + 11))+$((y - 8)) +repage after.rgb 2>>import.log || return 1
    ! cmp -s before.rgb after.rgb
}

# Prints the ids of the visible windows titled $1.
message_windows() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null; }

run_case() {
    local name=$1 file=$2 expected=$3 id=${1// /_}
    local want_message="" plays=no title
    [[ $expected == *plays* ]] && plays=yes
    [[ $expected == *message:* ]] && want_message=${expected#*message:}
    echo "case: $name (expected: $expected)"

    rm -rf "$file"
    "make_$id" "$file" || fail "$name: could not make $file"
    local app_pid window editor_x editor_y probe_pid
    start_app_on_file "$app" "$file" "app-$id.log" "$bounds_tool"
    local row_y=$((editor_y - 16))

    if [ -n "$want_message" ]; then
        local box="" i
        for ((i = 0; i < 100; i++)); do
            box=$(message_windows "$want_message") && [ -n "$box" ] && break
            sleep 0.1
        done
        [ -n "$box" ] || fail "$name: no message titled \"$want_message\""
        # The message answers too: Return closes it within a second.
        xdotool windowfocus "$box"
        sleep 0.2
        xdotool key Return
        sleep 1
        [ -z "$(message_windows "$want_message")" ] || fail "$name: the message did not close within a second of Return"
    fi

    if [ "$plays" = yes ]; then
        start_recording "$probe" silence.wav "recording-$id.wav" "probe-$id.log"
        xdotool mousemove --window "$window" $((editor_x + 432)) "$row_y" click 1
        sleep 1
        if declare -F "act_$id" >/dev/null; then "act_$id" "$file"; fi
        wait_for_exit "$probe_pid" 30 || fail "$name: the JACK probe failed: $(tail -n 5 "probe-$id.log")"
        # Still playing at the end, after whatever happened while it played.
        local peak; peak=$(playback peak "recording-$id.wav" 3) || fail "$name: cannot read the recording"
        holds "$peak > 0.1" || fail "$name: the app did not play the file (peak $peak in the recording's last second)"
    fi

    for title in "$cannot_open" "$warnings" "$cannot_play_on"; do
        [ -z "$(message_windows "$title")" ] || fail "$name: an unexpected message titled \"$title\""
    done
    kill -0 "$app_pid" 2>/dev/null || fail "$name: the app ended; its log: $(tail -n 20 "app-$id.log")"
    answers_within_a_second "$window" "$editor_x" "$row_y" || fail "$name: the app did not answer within a second"

    click_close_button "$window"
    wait_for_exit "$app_pid" 30 || fail "$name: the app did not exit cleanly"
    echo "  passed"
}

for row in "${cases[@]}"; do
    IFS='|' read -r name file expected <<<"$row"
    run_case "$name" "$file" "$expected"
done
echo "the app explained or played every bad file, and stayed up and answering"
