#!/usr/bin/env python3
"""Makes the sample scores' segments: short tunes of our own, written as
".wav" and encoded to Ogg Vorbis with oggenc (vorbis-tools). Run by hand
when a segment changes; the .ogg files are kept beside their score.

A segment is a list of notes (frequency in Hz, length in ms) played as
soft sine tones with a short rise and fall, so that loops join without
clicks. Each score keeps its tunes in one range of pitches, so that a
test listening to the game's output can tell them apart from the game's
other sounds (below 420 Hz, and the interface's 1000 Hz click)."""
import math, os, struct, subprocess, sys, tempfile, wave

RATE = 22050

SEGMENTS = {
    "dawn theme": {
        "calm-1.ogg": [(523, 500), (659, 500), (784, 500), (659, 500)] * 2,
        "calm-2.ogg": [(587, 500), (698, 500), (880, 500), (698, 500)] * 2,
        "battle.ogg": [(784, 250), (988, 250)] * 8,
        "ending.ogg": [(523, 600), (659, 600), (784, 1200)],
    },
    "march theme": {
        "march.ogg": [(466, 375), (466, 125), (622, 500)] * 4,
        "charge.ogg": [(932, 250), (1046, 250)] * 8,
        "ending.ogg": [(466, 600), (622, 1400)],
    },
}


def render(notes):
    frames = []
    for frequency, length in notes:
        count = RATE * length // 1000
        edge = min(count // 4, RATE // 50)
        for i in range(count):
            envelope = min(1.0, i / edge, (count - 1 - i) / edge) if edge else 1.0
            frames.append(int(0.35 * 32767 * envelope * math.sin(2 * math.pi * frequency * i / RATE)))
    return struct.pack("<%dh" % len(frames), *frames)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as work:
        for score, segments in SEGMENTS.items():
            for name, notes in segments.items():
                source = os.path.join(work, "segment.wav")
                with wave.open(source, "wb") as out:
                    out.setnchannels(1)
                    out.setsampwidth(2)
                    out.setframerate(RATE)
                    out.writeframes(render(notes))
                target = os.path.join(here, score, name)
                subprocess.run(["oggenc", "-Q", "-q", "0", "-o", target, source], check=True)
                print(target)


if __name__ == "__main__":
    sys.exit(main())
