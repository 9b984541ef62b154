#!/usr/bin/env bash
# Whole-process figures for docs/performance.md: wall time and peak memory of
# tarvelo-cli rendering 10 minutes of stereo 48 kHz audio offline at x16 and
# at x64, and the same for 1 minute to show that memory does not follow the
# file's length, and eight files rendered one and several at a time. The
# input is the built-in demo signal repeated.
# Usage: bench/cli-whole-process.sh [path/to/tarvelo-cli]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cli=${1:-$root/build/tools/tarvelo-cli}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cli" demo "$work/demo.wav"

# Repeats the demo's data chunk to the wanted length, keeping its format chunk.
make_long() {
    python3 - "$work/demo.wav" "$1" "$2" <<'PY'
import struct, sys
source, target, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
data = open(source, 'rb').read()
chunks, pos = {}, 12
while pos + 8 <= len(data):
    cid, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
    chunks[cid] = data[pos + 8:pos + 8 + size]
    pos += 8 + size + (size & 1)
fmt, pcm = chunks[b'fmt '], chunks[b'data']
channels, rate = struct.unpack('<HI', fmt[2:8])
block_align = struct.unpack('<H', fmt[12:14])[0]
total = int(seconds * rate) * block_align
with open(target, 'wb') as out:
    out.write(b'RIFF' + struct.pack('<I', 4 + 8 + len(fmt) + 8 + total) + b'WAVE')
    out.write(b'fmt ' + struct.pack('<I', len(fmt)) + fmt)
    out.write(b'data' + struct.pack('<I', total))
    written = 0
    while written < total:
        piece = pcm[:total - written]
        out.write(piece)
        written += len(piece)
PY
}

measure() { # label input factor
    local log="$work/time.log"
    /usr/bin/time -v "$cli" render "$2" "$work/out.wav" --set "oversamplingOffline=$3" 2> "$log"
    local wall cpu rss
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + t[i]; print s }' "$log")
    cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.1f", s }' "$log")
    rss=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$log")
    printf '%-12s %-4s %8s s wall %8s s CPU %8s MiB peak\n' "$1" "$3" "$wall" "$cpu" "$rss"
}

make_long "$work/1min.wav" 60
make_long "$work/10min.wav" 600
echo "tarvelo-cli offline render, stereo 48 kHz 32-bit float WAV in and out, $(nproc) cores"
measure "1 minute" "$work/1min.wav" x16
measure "1 minute" "$work/1min.wav" x64
measure "10 minutes" "$work/10min.wav" x16
measure "10 minutes" "$work/10min.wav" x64

# Eight one-minute files into a folder, one at a time and then as many at a
# time as there are cores (the default), at the offline default x64.
batch() { # jobs; prints the wall time in ms
    local start end
    rm -rf "$work/batch"
    start=$(date +%s%N)
    "$cli" render "$work"/batch-in/*.wav --out-dir "$work/batch" --jobs "$1" 2>/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
mkdir -p "$work/batch-in"
for i in 1 2 3 4 5 6 7 8; do cp "$work/1min.wav" "$work/batch-in/file$i.wav"; done
one=$(batch 1)
all=$(batch "$(nproc)")
awk -v one="$one" -v all="$all" -v jobs="$(nproc)" 'BEGIN {
    printf "8 files x 1 minute, x64: --jobs 1 %.1f s wall, --jobs %d %.1f s wall, speed-up %.2fx\n", one / 1000, jobs, all / 1000, one / all }'
