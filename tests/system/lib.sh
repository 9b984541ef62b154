# shellcheck shell=bash
# Shared pieces of the system tests: a private X server and a private home,
# and the processes they start, all stopped by the ids they were started with.

tarvelo_work=$(mktemp -d)
tarvelo_pids=()

# Stops the processes in the reverse order of their start, so clients go
# before the servers they use.
tarvelo_cleanup() {
    local i pid
    for ((i = ${#tarvelo_pids[@]} - 1; i >= 0; i--)); do
        pid=${tarvelo_pids[i]}
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$tarvelo_work"
}
trap tarvelo_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*" >&2; exit 77; }

# Starts Xvfb on a free display number and exports DISPLAY. $1 is the
# screen's size, 1600x1200 unless given.
# shellcheck disable=SC2120 # the size is optional
start_xvfb() {
    command -v Xvfb >/dev/null || skip "Xvfb is not installed"
    exec {display_fd}<> <(:)
    Xvfb -displayfd "$display_fd" -screen 0 "${1:-1600x1200}x24" -nolisten tcp >"$tarvelo_work/xvfb.log" 2>&1 &
    tarvelo_pids+=($!)
    local number
    read -r -t 20 -u "$display_fd" number || skip "Xvfb did not start: $(cat "$tarvelo_work/xvfb.log")"
    export DISPLAY=":$number"
}

# A home of its own, so the app's settings file starts empty and is private.
use_private_home() {
    export HOME="$tarvelo_work/home"
    mkdir -p "$HOME"
    unset XDG_CONFIG_HOME
}

# Waits up to $2 seconds for process $1 to exit; fails if it does not.
wait_for_exit() {
    local pid=$1 limit=$2 i
    for ((i = 0; i < limit * 10; i++)); do
        kill -0 "$pid" 2>/dev/null || { wait "$pid"; return $?; }
        sleep 0.1
    done
    fail "process $pid did not exit within ${limit}s"
}

# Waits up to $2 seconds for a mapped window titled exactly $1 and prints its id.
wait_for_window() {
    local title=$1 limit=$2 i id
    for ((i = 0; i < limit * 10; i++)); do
        id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | sed -n 1p)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# Prints the editor's "X Y WIDTH HEIGHT" inside window $1: screenshots of the
# window, one every 0.2 s for up to $4 tries (the first paint may come a
# moment after the window maps), until bounds tool $2 finds the rectangle of
# colour $3 on one. Fails (status 1, nothing printed) when none shows it.
find_editor_bounds() {
    local window=$1 bounds_tool=$2 colour=$3 tries=$4 bounds i
    for ((i = 0; i < tries; i++)); do
        sleep 0.2
        import -window "$window" "$tarvelo_work/window.png" 2>>"$tarvelo_work/import.log" || continue
        bounds=$("$bounds_tool" "$tarvelo_work/window.png" "$colour") && { echo "$bounds"; return 0; }
    done
    return 1
}

# Clicks the close button of the framework's own title bar, as a user would:
# the rightmost square button of the 26-pixel bar.
click_close_button() {
    local id=$1 width
    width=$(xdotool getwindowgeometry --shell "$id" | sed -n 's/^WIDTH=//p')
    xdotool mousemove --window "$id" $((width - 13)) 13 click 1
}

# Starts a JACK server of its own with the dummy back end (no sound card) at
# 48 kHz with 512-frame periods, under a unique name exported as
# JACK_DEFAULT_SERVER, so clients started afterwards find it and no other
# server is touched. Synchronous mode with a long client timeout lets a busy
# machine slow the graph down instead of dropping cycles.
start_jackd() {
    command -v jackd >/dev/null || skip "jackd (jackd2) is not installed"
    command -v jack_lsp >/dev/null || skip "jack_lsp (jackd2) is not installed"
    export JACK_DEFAULT_SERVER="tarvelo-test-$$-$RANDOM"
    export JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
    jackd --no-realtime --name "$JACK_DEFAULT_SERVER" --sync --timeout 5000 \
          -d dummy -r 48000 -p 512 >"$tarvelo_work/jackd.log" 2>&1 &
    local pid=$! i
    tarvelo_pids+=("$pid")
    # grep reads jack_lsp's whole answer (as the tests' readers of a program's
    # output do): one that stopped at the first match would end jack_lsp with
    # SIGPIPE, which pipefail reports as a failure.
    for ((i = 0; i < 100; i++)); do
        kill -0 "$pid" 2>/dev/null || skip "jackd could not start: $(tail -n 5 "$tarvelo_work/jackd.log")"
        jack_lsp 2>/dev/null | grep -x 'system:playback_1' >/dev/null && return 0
        sleep 0.1
    done
    skip "jackd did not come up within 10 s: $(tail -n 5 "$tarvelo_work/jackd.log")"
}

# Writes the standalone app's settings file $1: JACK's system ports at
# 48 kHz and 512 frames, the input not muted, no saved state yet.
write_jack_settings() {
    mkdir -p "$(dirname "$1")"
    cat >"$1" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="512"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
EOF
}

# Waits up to $3 seconds for a line starting with $2 in file $1, written by
# process $4; fails when the process ends without writing it.
wait_for_line() {
    local file=$1 start=$2 limit=$3 pid=$4 i
    for ((i = 0; i < limit * 10; i++)); do
        grep -q "^$start" "$file" 2>/dev/null && return 0
        kill -0 "$pid" 2>/dev/null || fail "process $pid ended before it wrote \"$start\": $(tail -n 5 "$file")"
        sleep 0.1
    done
    fail "process $pid did not write \"$start\" within ${limit}s"
}

# Prints the value of key $1 from a line of key=value pairs on stdin.
field() {
    sed -n "s/.*\<$1=\([^ ]*\).*/\1/p"
}

# True when the awk expression $1 holds.
holds() {
    awk "BEGIN { exit !($1) }"
}

# Clicks window $1 at $2,$3 and waits up to 20 s until the picture of the
# area $4 ("WIDTHxHEIGHT+X+Y" in the window) changes: the app has taken the
# click. The area is first left to settle (the mouse coming over a button
# lights it up). A loaded machine can keep the app's message thread busy
# for a while, so a click is not taken as done until it shows. Fails when
# the area never changes.
click_and_see() {
    local window=$1 x=$2 y=$3 area=$4 i
    local before="$tarvelo_work/click-before.rgb" after="$tarvelo_work/click-after.rgb"
    xdotool mousemove --window "$window" "$x" "$y"
    import -window "$window" -crop "$area" +repage "$before" 2>>"$tarvelo_work/import.log"
    for ((i = 0; i < 25; i++)); do
        sleep 0.2
        import -window "$window" -crop "$area" +repage "$after" 2>>"$tarvelo_work/import.log"
        cmp -s "$before" "$after" && break
        mv "$after" "$before"
    done
    xdotool click 1
    for ((i = 0; i < 100; i++)); do
        sleep 0.2
        import -window "$window" -crop "$area" +repage "$after" 2>>"$tarvelo_work/import.log"
        cmp -s "$before" "$after" || return 0
    done
    return 1
}

# What the tests of the app's file row share: a private X server and home,
# a JACK server of its own, the app's settings selecting it, and the work
# directory current. They drive the window with xdotool and picture it with
# ImageMagick's import, and skip without them.
start_app_session() {
    command -v xdotool >/dev/null || skip "xdotool is not installed"
    command -v import >/dev/null || skip "ImageMagick's import is not installed"
    start_xvfb
    use_private_home
    start_jackd
    cd "$tarvelo_work" || fail "no work directory"
    write_jack_settings "$HOME/.config/Tarvelo.settings"
}

# Starts the app $1 as "Tarvelo FILE" ($2), its output in log $3, and sets
# app_pid, window, and editor_x and editor_y: the editor's top left in the
# window (found by bounds tool $4), right below the file row.
start_app_on_file() {
    local program=$1 file=$2 log=$3 bounds_tool=$4 bounds
    "$program" "$file" >"$log" 2>&1 &
    app_pid=$!
    tarvelo_pids+=("$app_pid")
    window=$(wait_for_window Tarvelo 60) || fail "no window titled Tarvelo; app log: $(tail -n 20 "$log")"
    bounds=$(find_editor_bounds "$window" "$bounds_tool" 17222F 50) || fail "no editor on the window's screenshot"
    # shellcheck disable=SC2034 # for the caller
    read -r editor_x editor_y _ _ <<<"$bounds"
}

# Starts jack-probe $1 playing $2 into the app's inputs while it records the
# app's outputs into $3, its output in log $4, and sets probe_pid once it
# is ready. It ends when $2 has played.
start_recording() {
    local probe=$1 input=$2 recording=$3 log=$4
    "$probe" --play "$input" --to Tarvelo:in_1,Tarvelo:in_2 --record "$recording" \
             --from Tarvelo:out_1,Tarvelo:out_2 --timeout 60 >"$log" 2>&1 &
    probe_pid=$!
    tarvelo_pids+=("$probe_pid")
    wait_for_line "$log" ready 20 "$probe_pid"
}
