#!/usr/bin/env python3
"""Writes Orvek's alarm sounds into the program folder: sound/alarm.wav, the
alarm lists' two-tone chime, and res/IDW.wav, the over-speed view's warning
beeps. 16-bit mono PCM at 16 kHz, made from sine tones with soft edges."""
import math
import os
import struct
import sys
import wave

RATE = 16000


def tone(freq, seconds, volume=0.5):
    n = int(RATE * seconds)
    fade = int(RATE * 0.01)
    out = []
    for i in range(n):
        edge = min(1.0, i / fade, (n - 1 - i) / fade) if fade else 1.0
        out.append(int(32767 * volume * edge * math.sin(2 * math.pi * freq * i / RATE)))
    return out


def silence(seconds):
    return [0] * int(RATE * seconds)


def write(path, samples):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(struct.pack("<%dh" % len(samples), *samples))


def main():
    folder = sys.argv[1]
    chime = tone(880, 0.18) + silence(0.04) + tone(660, 0.25)
    write(os.path.join(folder, "sound", "alarm.wav"), chime)
    beeps = []
    for _ in range(3):
        beeps += tone(1200, 0.12, 0.6) + silence(0.08)
    write(os.path.join(folder, "res", "IDW.wav"), beeps)


if __name__ == "__main__":
    main()
