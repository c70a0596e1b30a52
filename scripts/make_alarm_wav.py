#!/usr/bin/python3
"""Writes the default reminder sound: a short two-note chime, synthesised.

Usage: make_alarm_wav.py OUTPUT.wav [OUTPUT.wav ...]

16-bit mono PCM at 22,050 Hz, about 1.4 seconds: a bell-like "ding" on E6
and a "dong" on C6, each a few decaying partials. The same bytes every time.
"""
import math
import os
import struct
import sys
import wave

RATE = 22050


def bell(frequency, start, length, total):
    """Samples (floats) of one struck note placed at `start` seconds."""
    out = [0.0] * total
    partials = ((1.0, 1.0, 3.0), (2.0, 0.35, 5.0), (3.0, 0.18, 7.0), (4.2, 0.08, 9.0))
    first = int(start * RATE)
    for n in range(int(length * RATE)):
        t = n / RATE
        attack = min(1.0, t / 0.004)
        value = 0.0
        for ratio, level, decay in partials:
            value += level * math.exp(-decay * t) * math.sin(2 * math.pi * frequency * ratio * t)
        if first + n < total:
            out[first + n] += attack * value
    return out


def main(paths):
    total = int(1.4 * RATE)
    ding = bell(1318.51, 0.0, 0.9, total)
    dong = bell(1046.50, 0.45, 0.95, total)
    mixed = [a + b for a, b in zip(ding, dong)]
    peak = max(abs(v) for v in mixed) or 1.0
    # A short fade at the end, so the last sample is silence.
    fade = int(0.05 * RATE)
    frames = bytearray()
    for i, v in enumerate(mixed):
        if i >= total - fade:
            v *= (total - i) / fade
        frames += struct.pack('<h', int(round(0.7 * 32767 * v / peak)))
    for path in paths:
        tmp = path + '.tmp'
        with wave.open(tmp, 'wb') as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(bytes(frames))
        os.replace(tmp, path)


if __name__ == '__main__':
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
