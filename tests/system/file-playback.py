#!/usr/bin/env python3
"""Audio files for the system tests that play files through the app, and
checks of what the app played (32-bit float stereo WAV throughout).

  file-playback.py transport-song SONG.wav
      six seconds of two 0.5 sines, 200 Hz on the left and 1/6 Hz below on the
      right: whole periods of each, so the file loops without a seam, and the
      phase between the two names the place in the file.
  file-playback.py check-transport REFERENCE.wav RECORDING.wav
      REFERENCE is the song rendered once; RECORDING the app's output while
      it played, paused, played on, sought to the middle and looped. Prints
      what it found; exits 1 naming what is wrong.

A seek or a pause that did not fade would step from one value of the sines
to another (or to silence): the recording's largest step from one sample to
the next must stay within 10 % of the rendered song's own.

  file-playback.py sine OUT.wav RATE SECONDS
      a 0.5 sine at 1 kHz
  file-playback.py silence OUT.wav SECONDS
      silence at 48 kHz
  file-playback.py peak RECORDING.wav FROM_SECONDS
      prints the largest sample from FROM_SECONDS on
"""
import math
import struct
import sys
from array import array

RATE = 48000
LENGTH = 6 * RATE
LEFT_HZ = 200.0
RIGHT_HZ = LEFT_HZ - RATE / LENGTH
WINDOW = 480  # two periods of the left sine
STEP_MARGIN = 1.10


def write_float_wav(path, left, right, rate=RATE):
    data = array("f", (v for pair in zip(left, right) for v in pair))
    if sys.byteorder != "little":
        data.byteswap()
    raw = data.tobytes()
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(raw)) + b"WAVEfmt "
                + struct.pack("<IHHIIHH", 16, 3, 2, rate, rate * 8, 8, 32)
                + b"data" + struct.pack("<I", len(raw)) + raw)


def read_float_wav(path):
    """The two channels of a 32-bit float stereo WAV file."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise SystemExit(f"{path}: not a WAV file")
    at, fmt, samples = 12, None, None
    while at + 8 <= len(blob):
        name, size = blob[at:at + 4], struct.unpack("<I", blob[at + 4:at + 8])[0]
        body = blob[at + 8:at + 8 + size]
        if name == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
            if fmt[0] == 0xFFFE:
                fmt = (struct.unpack("<H", body[24:26])[0],) + fmt[1:]
        elif name == b"data":
            samples = body
        at += 8 + size + (size & 1)
    if fmt is None or samples is None or fmt[0] != 3 or fmt[1] != 2 or fmt[5] != 32:
        raise SystemExit(f"{path}: not a 32-bit float stereo WAV file")
    data = array("f")
    data.frombytes(samples[:len(samples) // 8 * 8])
    if sys.byteorder != "little":
        data.byteswap()
    return data[0::2], data[1::2]


def largest_step(channel, begin=1, end=None):
    end = len(channel) if end is None else end
    largest, at = 0.0, begin
    for i in range(max(begin, 1), min(end, len(channel))):
        step = abs(channel[i] - channel[i - 1])
        if step > largest:
            largest, at = step, i
    return largest, at


def phase(channel, start, hz):
    """The phase of the sine at hz that fits channel[start:start + WINDOW]
    best, in the recording's own time, its amplitude, and the root mean
    square of what the sine leaves (large where a fade shapes it)."""
    w = 2.0 * math.pi * hz / RATE
    cc = ss = cs = xc = xs = xx = 0.0
    for k in range(start, start + WINDOW):
        c, s, x = math.cos(w * k), math.sin(w * k), channel[k]
        cc += c * c
        ss += s * s
        cs += c * s
        xc += x * c
        xs += x * s
        xx += x * x
    det = cc * ss - cs * cs
    a = (xc * ss - xs * cs) / det  # the cosine's share
    b = (xs * cc - xc * cs) / det  # the sine's share
    left_over = math.sqrt(max(0.0, xx - a * xc - b * xs) / WINDOW)
    return math.atan2(a, b), math.hypot(a, b), left_over


def rms(channel, start):
    return math.sqrt(sum(x * x for x in channel[start:start + WINDOW]) / WINDOW)


def transport_song(path):
    left = [0.5 * math.sin(2.0 * math.pi * LEFT_HZ * n / RATE) for n in range(LENGTH)]
    right = [0.5 * math.sin(2.0 * math.pi * RIGHT_HZ * n / RATE) for n in range(LENGTH)]
    write_float_wav(path, left, right)


def check(reference_path, recording_path):
    ref_l, ref_r = read_float_wav(reference_path)
    left, right = read_float_wav(recording_path)
    own = max(largest_step(ref_l)[0], largest_step(ref_r)[0])
    problems = []

    # The place in the file each full window plays: the two sines' phases
    # differ by (LEFT_HZ - RIGHT_HZ) x the place.
    delta_w = 2.0 * math.pi * (LEFT_HZ - RIGHT_HZ) / RATE
    windows = []  # (start in the recording, place in the file) of windows that play in full
    silent = []   # starts of silent windows
    for start in range(0, len(left) - WINDOW, WINDOW):
        loudness = max(rms(left, start), rms(right, start))
        if loudness < 1e-3:
            silent.append(start)
        elif loudness > 0.3:
            phase_l, amplitude_l, left_over_l = phase(left, start, LEFT_HZ)
            phase_r, amplitude_r, left_over_r = phase(right, start, RIGHT_HZ)
            if min(amplitude_l, amplitude_r) > 0.45 and max(left_over_l, left_over_r) < 0.002:
                # Roughly from the phases' difference, then exactly from
                # the left sine's phase (which repeats every period).
                rough = (-(phase_l - phase_r) / delta_w) % LENGTH
                period = RATE / LEFT_HZ
                fine = (-phase_l / (2.0 * math.pi * LEFT_HZ / RATE)) % period
                offset = (fine + period * round((rough - fine) / period)) % LENGTH
                windows.append((start, (start - offset) % LENGTH))

    if len(windows) < 10:
        raise SystemExit(f"the recording plays the song in {len(windows)} windows only")

    # Runs of windows that play the file on from one to the next, split
    # where playing stopped (a gap) or the place jumped (a seek).
    runs, jumps, pauses, wraps = [[windows[0]]], [], [], []
    for before, after in zip(windows, windows[1:]):
        advance = (after[1] - before[1]) % LENGTH
        elapsed = after[0] - before[0]
        quiet = sum(1 for s in silent if before[0] < s < after[0]) * WINDOW
        if abs(advance - elapsed) <= 48 and quiet == 0:
            runs[-1].append(after)
            if after[1] < before[1]:
                wraps.append(after[0])
            continue
        if quiet >= RATE // 4:
            pauses.append((before, after, quiet))
        else:
            jumps.append((before, after))
        runs.append([after])

    for run in runs:
        print(f"played {run[0][0] / RATE:.3f} s to {(run[-1][0] + WINDOW) / RATE:.3f} s of the recording: "
              f"{run[0][1] / RATE:.3f} s to {(run[-1][1] + WINDOW) % LENGTH / RATE:.3f} s of the file")
    first = windows[0]
    print(f"own largest step {own:.5f}; {len(windows)} windows playing, "
          f"{len(pauses)} pauses, {len(jumps)} jumps, {len(wraps)} wraps")

    if first[1] > 2 * WINDOW:
        problems.append(f"playing began at {first[1]} in the file, not at its start")
    if len(pauses) != 1:
        problems.append(f"{len(pauses)} pauses of a quarter second or more, not one")
    else:
        before, after, quiet = pauses[0]
        # Played on where it paused: the file advanced by no more than the
        # fades and the windows around them.
        advance = (after[1] - before[1]) % LENGTH
        print(f"pause: {quiet / RATE:.2f} s of silence, the file on by {advance} samples")
        if advance > 6 * WINDOW:
            problems.append(f"after the pause the file went on {advance} samples later")
    if len(jumps) != 1:
        problems.append(f"{len(jumps)} jumps in the file, not the one seek")
    else:
        before, after = jumps[0]
        print(f"seek: from {before[1]} to {after[1]} in the file")
        if abs(after[1] - LENGTH / 2) > 0.03 * LENGTH:
            problems.append(f"the seek went to {after[1]} in the file, not near its middle ({LENGTH // 2})")
        if not wraps or wraps[-1] < after[0]:
            problems.append("no loop back to the start after the seek")
        elif runs[-1][-1][0] - wraps[-1] < RATE // 4:
            problems.append("the recording ends too soon after the loop to see it")

    for name, channel in (("left", left), ("right", right)):
        step, at = largest_step(channel)
        print(f"{name}: largest step {step:.5f} at {at}")
        if step > own * STEP_MARGIN:
            problems.append(f"the {name} channel steps by {step:.5f} at {at} ({at / RATE:.3f} s), "
                            f"beyond the song's own {own:.5f}")

    # Around the seek and the loop, for the record.
    for name, at in ([("seek", jumps[0][1][0])] if len(jumps) == 1 else []) + [("loop", w) for w in wraps]:
        near = max(largest_step(c, at - 4 * WINDOW, at + 4 * WINDOW)[0] for c in (left, right))
        print(f"{name} near {at}: largest step {near:.5f}")

    if problems:
        print("\n".join(problems), file=sys.stderr)
        sys.exit(1)


def sine(path, rate, seconds):
    values = [0.5 * math.sin(2.0 * math.pi * 1000.0 * n / rate) for n in range(int(rate * seconds))]
    write_float_wav(path, values, values, rate)


def silence(path, seconds):
    write_float_wav(path, [0.0] * int(RATE * seconds), [0.0] * int(RATE * seconds))


def peak(path, from_seconds):
    left, right = read_float_wav(path)
    start = int(from_seconds * RATE)
    print(max((abs(x) for x in left[start:] + right[start:]), default=0.0))


COMMANDS = {
    "transport-song": (transport_song, [str]),
    "check-transport": (check, [str, str]),
    "sine": (sine, [str, int, float]),
    "silence": (silence, [str, float]),
    "peak": (peak, [str, float]),
}

if __name__ == "__main__":
    command = COMMANDS.get(sys.argv[1] if len(sys.argv) > 1 else "")
    if command is None or len(sys.argv) != 2 + len(command[1]):
        raise SystemExit(__doc__)
    command[0](*(kind(value) for kind, value in zip(command[1], sys.argv[2:])))
