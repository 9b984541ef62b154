#!/usr/bin/env bash
# Starts the standalone app under a private X server, opens its About box from
# the Options menu, quits it through its window's close button like a user,
# and checks that the processor state lands in the framework's settings file
# and is restored by the next start.
set -uo pipefail
app=$1 state_tool=$2
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
command -v xdotool >/dev/null || skip "xdotool is not installed"

start_xvfb
use_private_home
settings="$HOME/.config/Tarvelo.settings"

# Opens the About box from the Options menu (its last item), as a user
# would, and closes it again.
check_about_box() {
    local window=$1 about
    xdotool mousemove --window "$window" 30 13 click 1
    sleep 1
    xdotool key Up
    sleep 0.3
    xdotool key Return
    about=$(wait_for_window "About Tarvelo" 20) || fail "the Options menu opened no window titled About Tarvelo"
    xdotool key --window "$about" Return
    sleep 1
}

run_app_once() {
    "$app" >>"$tarvelo_work/app.log" 2>&1 &
    local pid=$! window
    tarvelo_pids+=("$pid")
    window=$(wait_for_window Tarvelo 60) || fail "no window titled Tarvelo; app log: $(tail -n 20 "$tarvelo_work/app.log")"
    sleep 1
    [ "${1:-}" = --about ] && check_about_box "$window"
    click_close_button "$window"
    wait_for_exit "$pid" 30 || fail "the app did not exit cleanly"
}

run_app_once --about
[ -f "$settings" ] || fail "no settings file at $settings"
grep -q 'name="filterState"' "$settings" || fail "the settings file holds no processor state"
[ "$("$state_tool" get "$settings" clipLevel)" = "-3.0000" ] || fail "saved clipLevel is not the default -3"

"$state_tool" set "$settings" clipLevel -7.5 || fail "could not edit the saved state"
run_app_once
value=$("$state_tool" get "$settings" clipLevel)
[ "$value" = "-7.5000" ] || fail "the second start did not restore clipLevel -7.5 (saved $value)"
echo "standalone app saved and restored its state in $settings"
