#!/usr/bin/env bash
# The world's effects and their sound in a running game, in a real window
# under a virtual X server, with OpenAL Soft's wave writer as the sound
# device (its configuration file names the file). The sample "Zirn" is
# hosted from the command line and started from the set-up lobby: its
# watch tower's torch burns on the tower, its smoke rising from the tower's
# top in the game's shot, and its flame drawn where the game projects the
# flame's point (the effect points log names it per shot); the game is saved with F9 and loaded again with
# Shift+F9 in the same program, as a person does while frames are drawn:
# the torch burns on the tower in the loaded game's shot too. The run ends
# with 0.
# Usage: orvane-world-effects-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
template="$2"
log=orvane-world-effects-test.log
folder="data/Saved Games"
cues="$(mktemp -d)"
script="$cues/effects.script"
before="$cues/before"
wave="$cues/orvane-sound.wav"
ls "$folder" 2>/dev/null | sort >"$before" || true
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  # Every save the run made goes, so that the next run starts from the same folder.
  ls "$folder" 2>/dev/null | sort | comm -13 "$before" - | while IFS= read -r theNew; do rm -f "$folder/$theNew"; done
  if [ -n "${ORVANE_KEEP_SHOT:-}" ]; then
    cp "$cues/game.bmp" "$ORVANE_KEEP_SHOT.game.bmp" 2>/dev/null || true
    cp "$cues/loaded.bmp" "$ORVANE_KEEP_SHOT.loaded.bmp" 2>/dev/null || true
    cp "$cues/game.wav" "$ORVANE_KEEP_SHOT.wav" 2>/dev/null || true
    cp "$cues/points.txt" "$ORVANE_KEEP_SHOT.points.txt" 2>/dev/null || true
    cp "$log" "$ORVANE_KEEP_SHOT.log" 2>/dev/null || true
  fi
  rm -rf "$cues"
  rm -f KD[0-9][0-9][0-9].bmp
}
trap cleanup EXIT
fail() { echo "$1"; cat "$log"; exit 1; }
[ -f data/Scenarios/Zirn.scn ] || { echo "the sample Zirn was not compiled"; exit 1; }
# The list shows the compiled samples sorted by name, a line of 18 pixels
# from 86.
index=$(cd "$here/../../data/scenarios" && LC_ALL=C ls -1 -- *.txt | sed 's/\.txt$//' | grep -n -x Zirn | cut -d: -f1)
[ -n "$index" ] || { echo "no source of the sample Zirn"; exit 1; }
sed -e "s|@CUES@|$cues|g" -e "s|@ROW@|$((86 + 18 * (index - 1)))|g" "$template" >"$script"
printf 'drivers = wave\nchannels = stereo\nsample-type = int16\nfrequency = 22050\n[wave]\nfile = %s\n' "$wave" \
  >"$cues/alsoft.conf"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# cue <log text> <seconds> <name> [<count>]: makes the cue file that long
# after the log shows the text the count-th time (the first by default), for
# the input script's wait steps.
cue() {
  (python3 "$here/logcue.py" "$log" "$1" "${4:-1}"; sleep "$2"; : >"$cues/$3") &
}
rm -f KD[0-9][0-9][0-9].bmp "$log"
cue "KDAJoinOrHostAGame: hosting on port $port" 1.0 lobby
cue "KDAJoinOrHostAGame: hosting on port $port" 2.0 list
cue "KDAJoinOrHostAGame: hosting on port $port" 3.5 start
cue "KDShowScenarioInformation: the scenario's information opens over its game" 0.5 brief
cue "KDUserInterface: the hosted game resumes" 6.0 played
cue "KDUIEMGInGameLoadAndSave: every machine saved" 0.5 saved
# The loaded game begins a second time in the same log.
cue "KDUserInterface: the game begins" 4.0 loaded 2
status=0
ALSOFT_CONF="$cues/alsoft.conf" ORVANE_EFFECT_POINTS="$cues/points.txt" ORVANE_GAME_PORT=$port timeout -k 20 240 \
  ./orvane -hostgame Zirn -playername Tamsin -pid 1 -pass 1 -inputscript "$script" >"$log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "orvane ended with $status"
grep -q "SEOpenALSoundDevice: playing on" "$log" || fail "no OpenAL device opened"
grep -q "KDMStartLoading: 1 humans, seed" "$log" || fail "the host did not start the game from the lobby"
grep -q "hot keys saved" "$log" || fail "the program did not end through its own shutdown"
[ -f KD000.bmp ] || fail "no shot of the game"
mv KD000.bmp "$cues/game.bmp"
[ -s "$wave" ] || fail "no wave file written"
mv "$wave" "$cues/game.wav"
torch() {
  PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - "$1" <<'PY'
import sys
import screenshots
width, height, pixel = screenshots.load(sys.argv[1])
# The world's view above the game form's lower panels.
top, bottom = 30, 575
# The torch's smoke: grey puffs laid half over the green ground, greener
# than grey and less green than the ground (whose green is over twice its
# red); the ground, the units' stone and the sky show none of it.
smoke = [(x, y) for y in range(top, bottom) for x in range(width)
         for r, g, b in [pixel(x, y)] if 15 <= r <= 70 and b <= r + 4 and 1.15 * r < g < 1.95 * r]
assert len(smoke) > 300, ("no smoke of the torch", len(smoke))
# The tower: the largest patch of the models' dark neutral grey (the
# citizen in the middle is a small one).
grey = {(x // 4, y // 4) for y in range(top, bottom, 4) for x in range(0, width, 4)
        for r, g, b in [pixel(x, y)] if 20 <= r <= 90 and abs(r - g) <= 3 and abs(g - b) <= 3}
patches = []
while grey:
    todo, patch = [grey.pop()], []
    while todo:
        cell = todo.pop()
        patch.append(cell)
        for near in ((cell[0] + 1, cell[1]), (cell[0] - 1, cell[1]), (cell[0], cell[1] + 1), (cell[0], cell[1] - 1)):
            if near in grey:
                grey.remove(near)
                todo.append(near)
    patches.append(patch)
tower = max(patches, key=len)
left, right = min(c[0] for c in tower) * 4, max(c[0] for c in tower) * 4 + 3
upper, lower = min(c[1] for c in tower) * 4, max(c[1] for c in tower) * 4 + 3
# The lowest smoke is the youngest puff, next to the point it rises from:
# the tower's top, which the camera looking down sees inside the tower's
# outline or just beside it.
source = max(smoke, key=lambda p: p[1])
print("smoke: %d points, the lowest at %s; the tower from (%d, %d) to (%d, %d)"
      % (len(smoke), source, left, upper, right, lower))
assert left - 100 <= source[0] <= right + 100 and upper - 100 <= source[1] <= lower, \
    ("the smoke does not rise from the tower", source, (left, upper, right, lower))
PY
}
torch "$cues/game.bmp" || fail "the torch does not burn on the tower in the game's shot"
# flame <shot> <shot number>: the torch's flame point as the game projects
# it for that shot, with its smoke puffs' points (the effect points log).
# The flame is an emitter that draws no picture of its own and a puff
# leaves it every so often, so the shot shows its youngest smoke puff
# somewhere between the flame and the puff before it: the lowest smoke in
# the shot must lie on a puff's projected point, and the puffs' trail,
# followed back from the youngest, must come to the flame's point.
flame() {
  PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - "$1" "$2" "$cues/points.txt" <<'PY'
import sys
import screenshots
width, height, pixel = screenshots.load(sys.argv[1])
shots, flames, puffs = [], [], []
for line in open(sys.argv[3]):
    words = line.split()
    if words[:3] == ["end", "of", "shot"]:
        shots.append((flames, puffs))
        flames, puffs = [], []
    elif words[:2] == ["effect", "flame"]:
        flames.append((float(words[2]), float(words[3])))
    elif words[:2] == ["effect", "smoke"]:
        puffs.append((float(words[2]), float(words[3])))
flames, puffs = shots[int(sys.argv[2])]
assert flames, ("no flame drawn in the shot", len(shots))
assert len(puffs) >= 2, ("the flame's smoke has fewer than two puffs", puffs)
def apart(a, b):
    return ((a[0] - b[0]) ** 2 + (a[1] - b[1]) ** 2) ** 0.5
flame = flames[0]
top, bottom = 30, 575
smoke = [(x, y) for y in range(top, bottom) for x in range(width)
         for r, g, b in [pixel(x, y)] if 15 <= r <= 70 and b <= r + 4 and 1.15 * r < g < 1.95 * r]
assert smoke, "no smoke"
source = max(smoke, key=lambda p: p[1])
nearest = min(puffs, key=lambda p: apart(p, source))
print("flame projected at %s; the youngest smoke at %s, %.0f pixels from the puff at %s"
      % (flame, source, apart(nearest, source), nearest))
assert apart(nearest, source) <= 40, ("the youngest smoke is on no puff's point", puffs, source)
# The two puffs nearest the flame, and the trail from the older one back
# through the younger and on by up to one and a half of their steps.
young, older = sorted(puffs, key=lambda p: apart(p, flame))[:2]
step = (young[0] - older[0], young[1] - older[1])
back = min(apart((young[0] + step[0] * t / 20, young[1] + step[1] * t / 20), flame) for t in range(31))
print("the trail back from the puff at %s passes %.0f pixels from the flame" % (young, back))
assert apart(young, flame) < apart(older, flame) and back <= 30, \
    ("the smoke does not rise from the flame's point", flame, puffs)
PY
}
flame "$cues/game.bmp" 0 || fail "the torch's flame is not at its projected point in the game's shot"
line=$(grep -m1 'KDUIEMGInGameLoadAndSave: every machine saved' "$log") || fail "the game was not saved"
saved=${line#*saved \"}
saved=${saved%\"}
[ -f "$folder/$saved" ] || fail "no \"$saved\" in $folder"
grep -q "KDMStartLoading: the file \"$saved\" loads on this machine" "$log" || fail "the save was not loaded in the running game"
[ "$(grep -c 'KDUserInterface: the game begins' "$log")" -ge 2 ] || fail "the loaded game did not begin"
[ -f KD001.bmp ] || fail "no shot of the loaded game"
mv KD001.bmp "$cues/loaded.bmp"
torch "$cues/loaded.bmp" || fail "the torch does not burn on the tower in the loaded game's shot"
flame "$cues/loaded.bmp" 1 || fail "the torch's flame is not at its projected point in the loaded game's shot"
echo "1 passed, 0 failed"
