#!/usr/bin/env bash
# Light, weather, ambient sound and music of a game, in a real window under
# a virtual X server, with OpenAL Soft's wave writer as the sound device
# (its configuration file names the file). The sample "Zephyr", whose map
# names two environments ("temperate" and "temperate_Night", blended at one
# half), is hosted from the command line and started from the set-up lobby;
# it plays some seconds, is saved with F9 and loaded with Shift+F9, and the
# window closes. The written sound holds the first score's tune within a
# few seconds of the music's start, and the day ambience rising; the
# weather state the load restored is the one the save wrote; the shot, the
# camera zoomed in to look out over the land, shows the sky and the far
# ground in the blended fog; quitting ends the music thread and the
# program with 0.
# Usage: orvane-environment-sound-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
template="$2"
log=orvane-environment-sound-test.log
folder="data/Saved Games"
cues="$(mktemp -d)"
script="$cues/environment.script"
before="$cues/before"
wave="$cues/orvane-sound.wav"
ls "$folder" 2>/dev/null | sort >"$before" || true
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  # Every save the run made goes, so that the next run starts from the same folder.
  ls "$folder" 2>/dev/null | sort | comm -13 "$before" - | while IFS= read -r theNew; do rm -f "$folder/$theNew"; done
  rm -rf "$cues"
  [ -n "${ORVANE_KEEP_SHOT:-}" ] && cp KD000.bmp "$ORVANE_KEEP_SHOT" 2>/dev/null
  rm -f KD[0-9][0-9][0-9].bmp
}
trap cleanup EXIT
fail() { echo "$1"; cat "$log"; exit 1; }
[ -f data/Scenarios/Zephyr.scn ] || { echo "the sample Zephyr was not compiled"; exit 1; }
[ -f "data/music/dawn theme/score.txt" ] || { echo "the sample scores were not copied"; exit 1; }
# The list shows the compiled samples sorted by name, a line of 18 pixels
# from 86.
index=$(cd "$here/../../data/scenarios" && LC_ALL=C ls -1 -- *.txt | sed 's/\.txt$//' | grep -n -x Zephyr | cut -d: -f1)
[ -n "$index" ] || { echo "no source of the sample Zephyr"; exit 1; }
sed -e "s|@CUES@|$cues|g" -e "s|@ROW@|$((86 + 18 * (index - 1)))|g" "$template" >"$script"
printf 'drivers = wave\nchannels = stereo\nsample-type = int16\nfrequency = 22050\n[wave]\nfile = %s\n' "$wave" \
  >"$cues/alsoft.conf"
# A settings folder of the test's own, whose stored display settings skip
# the hardware check: the plainest settings it picks for a software
# renderer lock the camera's view high above the ground, where no sky shows.
. "$here/orvane-own-settings.sh"
own_settings "$cues/config" 'dword	Graphics Quality	50' 'dword	Model Detail	0'
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# cue <log text> <seconds> <name>: makes the cue file that long after the
# log first shows the text, for the input script's wait steps.
cue() {
  (python3 "$here/logcue.py" "$log" "$1"; sleep "$2"; : >"$cues/$3") &
}
# stamp <log text> <name>: the wall time, s, at which the log first shows it.
stamp() {
  (python3 "$here/logcue.py" "$log" "$1"; date +%s.%N >"$cues/$2.time") &
}
rm -f KD[0-9][0-9][0-9].bmp "$log"
cue "KDAJoinOrHostAGame: hosting on port $port" 1.0 lobby
cue "KDAJoinOrHostAGame: hosting on port $port" 2.0 list
cue "KDAJoinOrHostAGame: hosting on port $port" 3.5 start
cue "KDShowScenarioInformation: the scenario's information opens over its game" 0.5 brief
cue "KDUserInterface: the hosted game resumes" 12.0 played
cue "KDUIEMGInGameLoadAndSave: every machine saved" 0.5 saved
stamp "SEOpenALSoundDevice: playing on" open
stamp "SEConductor: " music
# The load's own "Game loaded.": one more than the log held at the save.
(python3 "$here/logcue.py" "$log" "KDUIEMGInGameLoadAndSave: every machine saved"
 n=$(grep -c -F "Game loaded." "$log" || true)
 python3 "$here/logcue.py" "$log" "Game loaded." $((n + 1)); sleep 2.0; : >"$cues/loaded") &
status=0
ALSOFT_CONF="$cues/alsoft.conf" ORVANE_GAME_PORT=$port timeout -k 20 240 \
  ./orvane -hostgame Zephyr -playername Sela -pid 1 -pass 1 -inputscript "$script" >"$log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "orvane ended with $status"
grep -q "SEOpenALSoundDevice: playing on" "$log" || fail "no OpenAL device opened"
grep -q "KDMStartLoading: 1 humans, seed" "$log" || fail "the host did not start the game from the lobby"
grep -q "hot keys saved" "$log" || fail "the program did not end through its own shutdown"
line() { grep -n -m1 -F "$1" "$log" | cut -d: -f1 || true; }
# The first score: its folder's first loop, while the game runs.
first=$(line "SEConductor: ")
[ -n "$first" ] || fail "no score played"
grep -m1 -F "SEConductor: " "$log" | grep -q -E 'Data.Music.(dawn|march) theme.[a-z0-9-]+\.ogg starts$' ||
  fail "the first segment is not a sample score's Ogg Vorbis loop"
# The world is drawn in the light of the map's two environments blended at
# one half: the fog halfway between the day's pale blue (0.6 0.75 0.9) and
# the dusk's orange (0.9 0.55 0.3).
lit=$(grep -m1 -F 'KDROTerrain: the world is lit by "temperate" and "temperate_Night" at 0.50: fog ' "$log" || true)
[ -n "$lit" ] || fail "the world was not drawn in the map's two environments"
python3 -c "import sys; f = [float(v) for v in sys.argv[1].split()[-3:]]; \
assert all(abs(a - b) < 0.01 for a, b in zip(f, (0.75, 0.65, 0.6))), f" "$lit" || fail "the fog is not their blend: $lit"
# The weather the load restored is the one the save wrote.
saved=$(grep -m1 "KDEnvironmentManager: weather saved: " "$log" | sed 's/.*weather saved: //') || true
restored=$(grep "KDEnvironmentManager: weather restored: " "$log" | tail -n 1 | sed 's/.*weather restored: //') || true
[ -n "$saved" ] || fail "the save wrote no weather state"
[ -n "$restored" ] || fail "the load restored no weather state"
[ "$saved" = "$restored" ] || fail "the weather saved ($saved) is not the weather restored ($restored)"
loaded=$(line "KDUIEMGInGameLoadAndSave: every machine saved")
# Quitting ends the music thread, after the loaded game.
ended=$(grep -n -F "KDMusicManager: the music thread ended" "$log" | tail -n 1 | cut -d: -f1 || true)
[ -n "$ended" ] || fail "the music thread did not end"
[ "$loaded" -lt "$ended" ] || fail "the music thread ended before the game was saved"
[ -s "$wave" ] || fail "no wave file written"
[ -f KD000.bmp ] || fail "no screenshot"
# The shot, zoomed in to look out level over the land: above the horizon
# the sky runs from the fog's colour where it meets the land to the overhead
# colour (the fog's red at 0.55, its green at 0.7); below it the far ground
# fades into the same fog.
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - KD000.bmp $lit <<'PY' || fail "the shot does not show the blended fog and sky"
import sys
import screenshots
width, height, pixel = screenshots.load(sys.argv[1])
fog = [float(v) * 255.0 for v in sys.argv[-3:]]
overhead = [fog[0] * 0.55, fog[1] * 0.7, fog[2]]

def rise(colour):
    # How far a colour lies from the fog toward the overhead colour, or None
    # off the line between them.
    t = (colour[0] - fog[0]) / (overhead[0] - fog[0])
    on = all(abs(c - (a + (b - a) * t)) <= 4 for c, a, b in zip(colour, fog, overhead))
    return t if on and -0.03 <= t <= 1.03 else None

# Columns clear of the bars over the world's view; from below the top bar.
for x in (100, width // 2, width - 124):
    top = 40
    rises = []
    y = top
    while y < height and rise(pixel(x, y)) is not None:
        rises.append(rise(pixel(x, y)))
        y += 1
    horizon = y
    assert 100 <= horizon - top and horizon < height * 3 // 4, ("no sky down to a horizon", x, horizon, pixel(x, top))
    assert rises[0] > 0.3, ("the sky overhead is not deepening", x, pixel(x, top))
    assert all(b <= a + 0.02 for a, b in zip(rises, rises[1:])), ("the sky does not fade down to the horizon", x)
    meets = pixel(x, horizon - 2)
    assert all(abs(c - f) <= 3 for c, f in zip(meets, fog)), ("the sky does not meet the land in the fog", x, meets, fog)
    # The far ground under the horizon: the fog's own hue, darker where
    # the ground shows through it.
    hazy = [pixel(x, y) for y in range(horizon, min(horizon + 16, height))]
    faded = [c for c in hazy if 0.3 < c[2] / fog[2] < 0.97 and
             all(abs(c[i] / fog[i] - c[2] / fog[2]) < 0.04 for i in range(3))]
    assert faded, ("the far ground does not fade into the fog", x, hazy)
    print("column %d: sky from %s at row %d to %s at the horizon, row %d" % (x, pixel(x, top), top, meets, horizon))
PY
music=$(python3 -c "import sys; print(float(open(sys.argv[1]).read()) - float(open(sys.argv[2]).read()))" \
  "$cues/music.time" "$cues/open.time")
MUSIC_AT="$music" PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - "$wave" <<'PY' || fail "the written sound does not hold the score and the ambience"
import math, os, struct, sys
data = open(sys.argv[1], "rb").read()
assert data[:4] == b"RIFF" and data[8:12] == b"WAVE"
at, fmt, samples = 12, None, b""
while at + 8 <= len(data):
    kind, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
    if kind == b"fmt ":
        fmt = struct.unpack("<HHIIHH", data[at + 8:at + 24])
    elif kind == b"data":
        # The writer may leave the size open while it runs.
        samples = data[at + 8:] if size in (0, 0xFFFFFFFF) else data[at + 8:at + 8 + size]
    at += 8 + size + (size & 1)
assert fmt is not None and fmt[1] == 2 and fmt[5] == 16, fmt
rate = fmt[2]
values = struct.unpack("<%dh" % (len(samples) // 2), samples[:len(samples) // 2 * 2])
# One channel, every other frame: the tunes and the ambience lie far below
# the half rate left.
mono = values[0::4]
rate //= 2
window = rate // 2

def amplitude(part, frequency):
    # The Goertzel filter: the amplitude of one frequency over the part.
    k = 2.0 * math.cos(2.0 * math.pi * frequency / rate)
    s1 = s2 = 0.0
    for v in part:
        s1, s2 = v + k * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - k * s1 * s2
    return 2.0 * math.sqrt(max(power, 0.0)) / len(part) / 32768.0

# The scores' tunes: the dawn theme's calm notes and the march's.
tunes = (523, 587, 659, 698, 466, 622)
breeze = 180
score, ambience = [], []
for start in range(0, len(mono) - window, window):
    part = mono[start:start + window]
    score.append(max(amplitude(part, f) for f in tunes))
    ambience.append(amplitude(part, breeze))
seconds = lambda i: i * window / float(rate)
heard = [i for i, a in enumerate(score) if a > 0.01]
assert heard, ("no score in the written sound", max(score))
music_at = float(os.environ["MUSIC_AT"])
onset = seconds(heard[0])
print("score from %.1f s (its first segment started %.1f s after the device opened), peak %.3f"
      % (onset, music_at, max(score)))
assert music_at - 1.0 <= onset <= music_at + 4.0, ("the score is not heard within a few seconds", onset, music_at)
# The day ambience: a rising bed. Its breeze loops (2 s) fade within each
# pass, so the loudest half-second of each pass is compared.
rising = [i for i, a in enumerate(ambience) if a > 0.002]
assert rising, ("no day ambience", max(ambience))
first = rising[0]
per_pass = [max(ambience[i:i + 4]) for i in range(first, min(first + 24, len(ambience) - 3), 4)]
print("ambience from %.1f s: %s" % (seconds(first), " ".join("%.4f" % a for a in per_pass)))
assert len(per_pass) >= 3 and max(per_pass[1:]) > 1.4 * per_pass[0], ("the ambience does not fade in", per_pass)
PY
echo "1 passed, 0 failed"
