#!/usr/bin/env python3
"""Writes the kernel's two signal sounds as 16-bit mono 11025 Hz PCM WAVE files.

WaveBeep.wav: 1991 samples (about 0.18 s), a 1 kHz tone with its octave.
WaveBeep1.wav: 1526 samples (about 0.14 s), a 1.5 kHz tone, a little softer.
Both rise and fall over 10 ms so they start and end without a click.
Run from this folder: python3 make_beeps.py
"""
import math
import struct

RATE = 11025


def beep(samples, freq, level):
    ramp = int(RATE * 0.010)
    out = []
    for i in range(samples):
        t = i / RATE
        v = math.sin(2 * math.pi * freq * t) + 0.3 * math.sin(4 * math.pi * freq * t)
        env = min(1.0, i / ramp, (samples - 1 - i) / ramp)
        out.append(int(round(level * 32767 / 1.3 * env * v)))
    return out


def write_wave(path, samples):
    data = struct.pack("<%dh" % len(samples), *samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    header += b"data" + struct.pack("<I", len(data))
    with open(path, "wb") as f:
        f.write(header + data)


write_wave("WaveBeep.wav", beep(1991, 1000, 0.5))
write_wave("WaveBeep1.wav", beep(1526, 1500, 0.4))
