#!/usr/bin/env python3
"""Writes vexlora3-sample.wav: 5 s of a stereo 1 kHz sine at -23 dBFS, 48 kHz, 16-bit.

On a loudness meter it reads -23.0 LUFS momentary, short-term and integrated.
"""
import math
import struct
import wave

RATE = 48000
SECONDS = 5
AMPLITUDE = 10 ** (-23 / 20)

with wave.open("vexlora3-sample.wav", "wb") as out:
    out.setnchannels(2)
    out.setsampwidth(2)
    out.setframerate(RATE)
    frames = bytearray()
    for n in range(RATE * SECONDS):
        s = int(round(32767 * AMPLITUDE * math.sin(2 * math.pi * 1000 * n / RATE)))
        frames += struct.pack("<hh", s, s)
    out.writeframes(bytes(frames))
