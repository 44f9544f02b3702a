#!/usr/bin/env bash
# The game's sound through OpenAL, in a real window under a virtual X
# server: OpenAL Soft's configuration file sends the output to its
# wave-writer back-end, a single-player game is started as a person starts
# one, and the written file must hold sound, heard in both channels. The
# program ends with 0.
# Usage: orvane-sound-test.sh <folder of orvane> <input script>
set -euo pipefail
cd "$1"
script="$2"
log=orvane-sound-test.log
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wave="$work/orvane-sound.wav"
printf 'drivers = wave\nchannels = stereo\nsample-type = int16\n[wave]\nfile = %s\n' "$wave" >"$work/alsoft.conf"
status=0
ALSOFT_CONF="$work/alsoft.conf" timeout 120 ./orvane -inputscript "$script" >"$log" 2>&1 || status=$?
fail() { echo "$1"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
grep -q "SEOpenALSoundDevice: playing on" "$log" || fail "no OpenAL device opened"
grep -q "KDUserInterface: the game begins" "$log" || fail "the game did not begin"
[ -s "$wave" ] || fail "no wave file written"
python3 - "$wave" <<'PY' || fail "the written sound is silent"
import struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:4] == b"RIFF" and data[8:12] == b"WAVE"
at, fmt, samples = 12, None, b""
while at + 8 <= len(data):
    kind, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
    body = data[at + 8:at + 8 + size]
    if kind == b"fmt ":
        fmt = struct.unpack("<HHIIHH", body[:16])
    elif kind == b"data":
        samples = body  # the writer may leave the size open while it runs
        if size == 0 or size == 0xFFFFFFFF:
            samples = data[at + 8:]
    at += 8 + size + (size & 1)
assert fmt is not None, "no format chunk"
channels, bits = fmt[1], fmt[5]
assert channels == 2 and bits == 16, fmt
values = struct.unpack("<%dh" % (len(samples) // 2), samples[:len(samples) // 2 * 2])
left = max((abs(v) for v in values[0::2]), default=0) / 32768.0
right = max((abs(v) for v in values[1::2]), default=0) / 32768.0
print("peak left %.3f right %.3f over %d frames" % (left, right, len(values) // 2))
assert left > 0.01 and right > 0.01, (left, right)
PY
echo "1 passed, 0 failed"
