#!/usr/bin/env bash
# What the standalone app costs while its editor shows audio, and when
# nothing on screen moves, against the framework's floor measured in the same
# run: the app from build/ and a bare app on the same standalone holder and
# audio settings (bench/floor: an editor of the same size that paints one fill
# and runs no timer), each under a private X server, playing through a JACK
# server (dummy driver, 48 kHz, 512 frames) band-limited noise peaking near
# +3 dBFS, Tarvelo with default settings but the clip level at -6 dB, the
# editor at the zoom given. Each run gives the CPU time (user + system, from
# /proc) per second of wall time of the whole app and of its message thread,
# over a window while playing, and over a window starting once the signal has
# stopped and the history plot has scrolled it out (nothing on screen moves
# any more). The two apps alternate, RUNS runs each; the table gives each
# one's medians and Tarvelo's difference from the floor.
#   bench/editor-cpu.sh [ZOOM_PERCENT] [SECONDS] [RUNS]     defaults 100, 20 and 3
set -uo pipefail
zoom=${1:-100} seconds=${2:-20} runs=${3:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARVELO_BUILD_DIR:-$root/build}
app=$build/Tarvelo_artefacts/Release/Standalone/Tarvelo
floor=$build/bench/TarveloFloor_artefacts/Release/Standalone/TarveloFloor
cmake --build "$build" --target TarveloFloor_Standalone >/dev/null || { echo "could not build the bare app" >&2; exit 1; }
state_tool=$build/tests/settings-state-tool
probe=$build/tests/jack-probe
for program in "$app" "$floor" "$state_tool" "$probe"; do
    [ -x "$program" ] || { echo "no $program: build with scripts/test first" >&2; exit 1; }
done
# shellcheck source=../tests/system/lib.sh
source "$root/tests/system/lib.sh"

start_xvfb 2400x1800
use_private_home
start_jackd
cd "$tarvelo_work" || fail "no work directory"

settings="$HOME/.config/Tarvelo.settings"
write_jack_settings "$settings"
write_jack_settings "$HOME/.config/TarveloFloor.settings"
{ "$state_tool" set "$settings" clipLevel -6 && "$state_tool" set "$settings" uiZoomPct "$zoom"; } >/dev/null \
    || fail "could not write the saved state"

# Stereo noise, low-passed twice (a one-pole at about 4 kHz), scaled to peak
# at +3 dBFS, long enough to cover the playing window and the start.
python3 - "$((seconds + 6))" noise.wav <<'PY' || fail "could not make the noise"
import math, random, struct, sys
frames, rate = int(sys.argv[1]) * 48000, 48000
a = math.exp(-2 * math.pi * 4000 / rate)
channels = []
for seed in (1, 2):
    rng, y1, y2, out = random.Random(seed), 0.0, 0.0, []
    for _ in range(frames):
        y1 = (1 - a) * rng.uniform(-1, 1) + a * y1
        y2 = (1 - a) * y1 + a * y2
        out.append(y2)
    peak = max(abs(v) for v in out)
    channels.append([v * 10 ** (3 / 20) / peak for v in out])
data = b"".join(struct.pack("<ff", l, r) for l, r in zip(*channels))
with open(sys.argv[2], "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt "
            + struct.pack("<IHHIIHH", 16, 3, 2, rate, rate * 8, 8, 32) + b"data" + struct.pack("<I", len(data)) + data)
PY

# CPU seconds (user + system) so far of the app, and of its message thread
# (where the editor ticks and paints), as "all message".
cpu_seconds() {
    local all main hz
    all=$(awk '{ print $14 + $15 }' "/proc/$app_pid/stat") || return 1
    main=$(awk '{ print $14 + $15 }' "/proc/$app_pid/task/$app_pid/stat") || return 1
    hz=$(getconf CLK_TCK)
    awk -v a="$all" -v m="$main" -v hz="$hz" 'BEGIN { printf "%.4f %.4f", a / hz, m / hz }'
}

# The share of a core the app used over the next $1 seconds, and its message
# thread's share, as "all message".
core_share() {
    local start end
    start=$(cpu_seconds) || return 1
    sleep "$1"
    end=$(cpu_seconds) || return 1
    awk -v a="$start" -v b="$end" -v s="$1" 'BEGIN { split (a, x, " "); split (b, y, " ");
        printf "%.4f %.4f", (y[1] - x[1]) / s, (y[2] - x[2]) / s }'
}

# One run of the program $1 (its window and JACK client are named $2):
# prints "playing playing-message idle idle-message".
measure() {
    local program=$1 name=$2 playing idle probe_pid window
    "$program" >app.log 2>&1 &
    app_pid=$!
    tarvelo_pids+=("$app_pid")
    window=$(wait_for_window "$name" 60) || fail "no window titled $name; app log: $(tail -n 20 app.log)"
    "$probe" --play noise.wav --to "$name:in_1,$name:in_2" --record rec.wav --from "$name:out_1,$name:out_2" \
             --timeout "$((seconds + 30))" >probe.log 2>&1 &
    probe_pid=$!
    sleep 3
    playing=$(core_share "$seconds") || fail "$name stopped while playing; app log: $(tail -n 20 app.log)"
    wait "$probe_pid" || fail "the JACK probe failed: $(tail -n 5 probe.log)"
    # The slow history shows 4 frames per column over about 930 columns, at
    # 48000 / 512 frames a second: 40 s until the last loud frame leaves it.
    sleep 45
    idle=$(core_share "$seconds") || fail "$name stopped; app log: $(tail -n 20 app.log)"
    # Closed as a user closes it, so that it leaves the JACK server as a
    # client should: the synchronous server waits for one that did not.
    click_close_button "$window"
    wait_for_exit "$app_pid" 30 >/dev/null
    echo "$playing $idle"
}

export TARVELO_FLOOR_ZOOM=$zoom
for ((run = 1; run <= runs; run++)); do
    measure "$floor" TarveloFloor >>floor.txt
    measure "$app" Tarvelo >>tarvelo.txt
    echo "run $run of $runs: floor $(tail -n 1 floor.txt), Tarvelo $(tail -n 1 tarvelo.txt)" >&2
done

# Column-wise medians of the runs, then the table.
python3 - floor.txt tarvelo.txt "$zoom" "$seconds" "$runs" <<'PY'
import statistics, sys
def medians(path):
    rows = [list(map(float, line.split())) for line in open(path) if line.strip()]
    return [statistics.median(column) for column in zip(*rows)]
floor, tarvelo = medians(sys.argv[1]), medians(sys.argv[2])
print(f"zoom {sys.argv[3]} %, CPU per wall second, medians of {sys.argv[5]} alternated runs of {sys.argv[4]} s")
print("| app | playing, whole app | playing, message thread | idle, whole app | idle, message thread |")
print("|---|---|---|---|---|")
for name, row in (("bare app (floor)", floor), ("Tarvelo", tarvelo), ("Tarvelo - floor", [t - f for t, f in zip(tarvelo, floor)])):
    print(f"| {name} | " + " | ".join(f"{v:.4f}" for v in row) + " |")
PY
