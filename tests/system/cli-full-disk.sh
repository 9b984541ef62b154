#!/usr/bin/env bash
# A render onto a full disk, for each output format: tarvelo-cli exits
# non-zero and says why, the old output stays as it was, and no temporary
# file is left behind. The disk is a 1 MiB tmpfs of the test's own, filled
# until a few KiB are free; mounting it needs root.
set -uo pipefail
cli=$1 signal_tool=$2
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
cd "$tarvelo_work" || fail "no work directory"
[ "$(id -u)" -eq 0 ] || skip "mounting a small file system needs root"

mkdir disk
mount -t tmpfs -o size=1m tarvelo-full-disk disk 2>mount.log || skip "cannot mount a tmpfs: $(cat mount.log)"
trap 'umount disk 2>/dev/null; tarvelo_cleanup' EXIT

"$signal_tool" generate in.wav || fail "could not make the test signal"
formats=(wav flac ogg)
for format in "${formats[@]}"; do
    echo "the old output" >"disk/out.$format"
done

free=$(df --output=avail -B 4096 disk | sed -n 2p)
dd if=/dev/zero of=disk/filler bs=4096 count=$((free - 2)) 2>/dev/null
[ "$(df --output=avail -B 4096 disk | sed -n 2p)" -le 2 ] || fail "could not fill the disk"

for format in "${formats[@]}"; do
    if "$cli" render in.wav "disk/out.$format" >"render-$format.log" 2>&1; then
        fail "the render to a full disk as .$format reported success: $(cat "render-$format.log")"
    fi
    grep -E 'cannot (finish|write)' "render-$format.log" >/dev/null \
        || fail "the failed .$format render gives no reason: $(cat "render-$format.log")"
    [ "$(cat "disk/out.$format")" = "the old output" ] || fail "the old out.$format was changed"
done

left=$(find disk -mindepth 1 -not -name 'out.*' -not -name filler)
[ -z "$left" ] || fail "temporary files were left behind: $left"
echo "each format's render to a full disk failed with a reason and kept the old output"
