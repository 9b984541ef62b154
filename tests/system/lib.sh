# Shared pieces of the system tests: a private X server and a private home,
# and the processes they start, all stopped by the ids they were started with.

tarvelo_work=$(mktemp -d)
tarvelo_pids=()

tarvelo_cleanup() {
    local pid
    for pid in "${tarvelo_pids[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$tarvelo_work"
}
trap tarvelo_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*" >&2; exit 77; }

# Starts Xvfb on a free display number and exports DISPLAY. $1 is the
# screen's size, 1600x1200 unless given.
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
        id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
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
