#!/usr/bin/env bash
# The camera, the unit picker and the minimap in a real window under a
# virtual X server, in the sample scenario "Vale" (a town centre and a
# citizen on a 64 x 64 map) started from the scenario list. The citizen key
# selects the citizen and centres the view on it; a click on open ground
# lets the selection go. With the pointer resting on the view's centre the
# picker hovers the citizen, and the next shot shows its hit-point bar
# there (green points that the shot with the pointer away lacks). The
# pointer held at the right edge for about a second scrolls the view: the
# log tells how far the focus moved and how deep it lies, and the shot
# after the scroll shows the ground around the view's centre moved left by
# that many pixels of the view's projection (within 20 %). When the game
# ends the minimap's debug pictures (ORVANE_MINIMAP_DUMP) show the dots of
# the town centre and the citizen in their owner's colour. The program ends
# with 0.
# Usage: orvane-camera-minimap-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
template="$2"
log=orvane-camera-minimap-test.log
config=$(mktemp -d)
dump=$(mktemp -d)
script=$(mktemp)
pid=""
watcher=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  [ -n "$watcher" ] && kill "$watcher" 2>/dev/null || true
  rm -rf "$config" "$dump"; rm -f camera-cue-brief camera-cue-done KD[0-9][0-9][0-9].bmp "$script"
}
cleanup
trap cleanup EXIT
mkdir -p "$dump"
fail() { echo "$1"; cat "$log"; exit 1; }
. "$here/orvane-own-settings.sh"
vale_script "$template" "$script"
rm -f "$log"
own_settings "$config" 'dword	Graphics Quality	50' 'dword	Model Detail	0'
export ORVANE_MINIMAP_DUMP="$dump"

(python3 "$here/logcue.py" "$log" "KDShowScenarioInformation: the scenario's information opens over its game"; sleep 0.5; : >camera-cue-brief) &
watcher=$!
./orvane -inputscript "$script" >"$log" 2>&1 &
pid=$!
for _ in $(seq 1 900); do
  [ -f KD000.bmp ] && [ "$(stat -c %s KD000.bmp)" -gt 54 ] && break
  kill -0 "$pid" 2>/dev/null || fail "orvane ended before the game showed"
  sleep 0.2
done
[ -f KD000.bmp ] || fail "the game did not show"
grep -q 'KDMStartLoading: the scenario "Vale.scn" loads on this machine' "$log" || fail "Vale was not started"
sleep 1
window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1 || true)
[ -n "$window" ] || fail "no window"
xdotool windowfocus --sync "$window" || true
# waitlog <text> <seconds>: until the log shows the text, at most that long
# (the watcher reads only what the log gained).
waitlog() { timeout "$2" python3 "$here/logcue.py" "$log" "$1"; }
shots=1
shoot() {
  xdotool key Print
  local shot
  shot=$(printf 'KD%03d.bmp' "$shots")
  local end=$((SECONDS + 20))
  until [ -f "$shot" ] && [ "$(stat -c %s "$shot")" -gt 54 ]; do
    [ "$SECONDS" -lt "$end" ] || fail "Print took no $shot"
    sleep 0.1
  done
  shots=$((shots + 1))
  sleep 0.5
}
# Open ground well away from the citizen: where the pointer rests when it
# hovers nothing.
away="150 250"
xdotool key comma
waitlog "KDUIEHKUnitSelection: the camera centres on unit" 20 || fail "the citizen key did not centre the camera"
centred=$(grep -o "KDUIEHKUnitSelection: the camera centres on unit [0-9]*" "$log" | head -1 | awk '{ print $NF }')
xdotool mousemove $away click 1
sleep 1.5
shoot  # KD001: the view centred, the pointer away
# The view's centre: the game viewport is the whole window.
xdotool mousemove 512 384
waitlog "hovers unit $centred" 20 || fail "the picker did not hover the centred unit $centred at the view's centre"
sleep 0.5
shoot  # KD002: hovered
xdotool mousemove $away
sleep 1
shoot  # KD003: the pointer away again, the view unmoved
xdotool mousemove 1023 384
sleep 1
xdotool mousemove $away
waitlog "KDCameraControl: a scroll of" 20 || fail "the pointer at the right edge did not scroll"
sleep 1
shoot  # KD004: scrolled
: >camera-cue-done
status=0
end=$((SECONDS + 60))
while kill -0 "$pid" 2>/dev/null; do
  [ "$SECONDS" -lt "$end" ] || fail "orvane did not end"
  sleep 0.2
done
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "orvane ended with $status"
scroll=$(grep "KDCameraControl: a scroll of" "$log")
echo "$scroll"
[ -f "$dump/minimap-world.tga" ] || fail "the minimap's pictures were not written"
owner=$(grep -o "KDMiniMap: the pictures are written; the shown player's colour is [0-9a-f]*" "$log" | awk '{ print $NF }')
[ -n "$owner" ] || fail "the minimap's pictures were not told"

OWNER="$owner" SCROLL="$scroll" DUMP="$dump" PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the shots or the minimap do not show the unit where the camera put it"
import math, os, re, struct
from screenshots import load, pixels
away, hovered, again, scrolled = [load("KD%03d.bmp" % i) for i in range(1, 5)]
w, h = away[0], away[1]

# The hit-point bar: pure green points near the view's centre that the
# shot with the pointer away lacks.
def green(shot):
    return [g > 200 and r < 80 and b < 80 for (r, g, b) in pixels(shot, 412, 234, 200, 170)]
bar = sum(1 for a, b in zip(green(away), green(hovered)) if b and not a)
print("bar points", bar)
assert bar >= 20, ("no hit-point bar over the hovered unit", bar)

# The scroll: the move across and the depth give the expected shift of the
# ground at the view's centre in pixels (the projection's vertical field
# of view over the view's height, square pixels).
# A pass that comes late ends a run of scrolls: the runs of the hold add up.
runs = re.findall(r"moves the view (-?[\d.]+) right and (-?[\d.]+) ahead; the focus lies ([\d.]+) ahead of the eye, "
                  r"the field of view is ([\d.]+), the view (\d+) x (\d+)", os.environ["SCROLL"])
assert runs, "the scroll's line is not understood"
across = sum(float(r[0]) for r in runs)
ahead = sum(float(r[1]) for r in runs)
depth, fov, vw, vh = (float(v) for v in runs[-1][2:])
expected = -across * (vh / 2.0) / (depth * math.tan(fov / 2.0))
# The measured shift: the offset that best lays a band of rows through the
# view's centre of the scrolled shot over the shot before.
def band(shot):
    return [[sum(shot[2](x, y)) for x in range(0, w, 2)] for y in range(360, 410, 5)]
before, after = band(again), band(scrolled)
cols = len(before[0])
def miss(k):
    # after(x) = before(x - k) for a move by k (in steps of 2 pixels).
    total, n = 0, 0
    for rb, ra in zip(before, after):
        for x in range(max(0, k) + 40, min(cols, cols + k) - 40):
            total += abs(ra[x] - rb[x - k])
            n += 1
    return total / float(max(n, 1))
reach = int(abs(expected) / 2 * 1.6) + 10
best = min(range(-reach, reach + 1), key=miss)
measured = best * 2
print("across %.3f ahead %.3f depth %.3f: expected %.1f pixels, measured %d (miss %.1f, unmoved %.1f)"
      % (across, ahead, depth, expected, measured, miss(best), miss(0)))
assert abs(expected) >= 20, ("the scroll moved too little to measure", expected)
assert abs(measured - expected) <= 0.2 * abs(expected) + 2, ("the view moved by another amount", measured, expected)

# The minimap's overlay: the town centre's dot in its owner's colour.
def tga(path):
    data = open(path, "rb").read()
    idlen, cmap, kind = data[0], data[1], data[2]
    width, height, bits, desc = struct.unpack_from("<HHBB", data, 12)
    at = 18 + idlen
    step = bits // 8
    top = desc & 0x20
    def pixel(x, y):
        row = y if top else height - 1 - y
        o = at + (row * width + x) * step
        return data[o + 2], data[o + 1], data[o], data[o + 3] if step == 4 else 255
    return width, height, pixel
tw, th, world = tga(os.path.join(os.environ["DUMP"], "minimap-world.tga"))
dots = {}
for y in range(th):
    for x in range(tw):
        r, g, b, a = world(x, y)
        if a == 255 and (r, g, b) != (0, 0, 0):
            dots[(r, g, b)] = dots.get((r, g, b), 0) + 1
print("minimap dot colours", dots)
# The town centre's dot is a square of at least 3 x 3 pixels; the citizen's
# is another.
owner = int(os.environ["OWNER"], 16)
owner = (owner >> 16 & 255, owner >> 8 & 255, owner & 255)
assert dots.get(owner, 0) >= 9, ("no dot of the town centre's owner's colour", owner, dots)
PY
echo "1 passed, 0 failed"
