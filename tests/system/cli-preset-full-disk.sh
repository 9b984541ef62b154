#!/usr/bin/env bash
# Saving a user preset onto a full disk: tarvelo-cli exits non-zero and says
# why, the old preset stays as it was, and no temporary file is left behind.
# The preset folder is on a 1 MiB tmpfs of the test's own, filled until
# nothing is free; mounting it needs root.
set -uo pipefail
cli=$1
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
cd "$tarvelo_work" || fail "no work directory"
[ "$(id -u)" -eq 0 ] || skip "mounting a small file system needs root"

mkdir disk
mount -t tmpfs -o size=1m tarvelo-full-disk disk 2>mount.log || skip "cannot mount a tmpfs: $(cat mount.log)"
trap 'umount disk 2>/dev/null; tarvelo_cleanup' EXIT
export XDG_DATA_HOME="$tarvelo_work/disk"
presets="$XDG_DATA_HOME/Tarvelo/Presets"

"$cli" demo first.wav --preset "Safety Clip" --save-preset Mine >first.log 2>&1 \
    || fail "could not save the first preset: $(cat first.log)"
cp "$presets/Mine.tarvelo-preset" old.tarvelo-preset

dd if=/dev/zero of=disk/filler bs=4096 2>/dev/null
[ "$(df --output=avail -B 1 disk | sed -n 2p)" -lt 4096 ] || fail "could not fill the disk"

if "$cli" demo second.wav --preset "Loud Master" --save-preset Mine >second.log 2>&1; then
    fail "saving a preset onto a full disk reported success: $(cat second.log)"
fi
grep -E 'cannot save' second.log >/dev/null || fail "the failed save gives no reason: $(cat second.log)"
cmp -s old.tarvelo-preset "$presets/Mine.tarvelo-preset" || fail "the old preset was changed"
[ ! -e second.wav ] || fail "the render's output was left although its preset was not saved"

left=$(find "$presets" -mindepth 1 -not -name Mine.tarvelo-preset)
[ -z "$left" ] || fail "temporary files were left behind: $left"
echo "saving a preset onto a full disk failed with a reason and kept the old preset"
