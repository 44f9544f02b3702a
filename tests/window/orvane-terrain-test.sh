#!/usr/bin/env bash
# The drawn world, in a real window under a virtual X server: a
# single-player game started from the menus, and the program's own
# screenshot of it. Outside the game form's panels the picture is the
# world: most of it ground in one of the terrain palette's colours lit by
# the sun and shaded by the ground's grain picture (or dimmed where only
# explored, black where never seen), and the
# water's pixels (where the random map shows some) its colour at its
# opacity over such ground, the ground under it perhaps brightened by the
# caustic light, or the water whitened by the foam along a shore. The menus
# the game was started from do not show through. The program ends with 0.
# Usage: orvane-terrain-test.sh <folder of orvane> <input script> <terrain table>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
table="$3"
log=orvane-terrain-test.log
rm -f KD[0-9][0-9][0-9].bmp
status=0
timeout -k 20 180 ./orvane -inputscript "$script" >"$log" 2>&1 || status=$?
cleanup() { rm -f KD[0-9][0-9][0-9].bmp; }
trap cleanup EXIT
fail() { echo "$1"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
[ -f KD000.bmp ] || fail "no screenshot"
grep -q "KDUserInterface: the game begins" "$log" || fail "the game did not begin"
TERRAIN_TABLE="$table" PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshot does not show the world"
import os, re
from screenshots import load
w, h, shot = load("KD000.bmp")
palette = [tuple(int(v) for v in m.groups())
           for m in re.finditer(r"^Color = (\d+) (\d+) (\d+)", open(os.environ["TERRAIN_TABLE"]).read(), re.M)]
assert palette, "no terrain colours in the table"
water = (0.147 * 255, 0.297 * 255, 0.55 * 255)
opacity = 0.75

# The darkest the ground gets: the sun's least light (0.5), explored but
# unseen (0.55) and the grain's darkest grey (195 of 255).
least = 0.5 * 0.55 * 195 / 255 - 0.01

def ground(p, tolerance):
    # A palette colour times one factor: the sun's light (0.5 .. 1), 0.55
    # of that where explored but unseen, and the grey grain; the grain only
    # darkens, so no channel passes its colour.
    for c in palette:
        k = sum(p) / float(sum(c))
        if least <= k <= 1.02 and all(abs(a - k * b) <= tolerance for a, b in zip(p, c)):
            return True
    return False

def over_water(p):
    for sight in (1.0, 0.55):
        bed = [(a - opacity * sight * b) / (1.0 - opacity) for a, b in zip(p, water)]
        if min(bed) >= -8 and ground([max(0.0, x) for x in bed], 20):
            return True
    return False

def fit(target, u, v):
    # The least-squares x, y of target = x u + y v, and the largest miss.
    uu = sum(a * a for a in u); vv = sum(a * a for a in v); uv = sum(a * b for a, b in zip(u, v))
    tu = sum(a * b for a, b in zip(target, u)); tv = sum(a * b for a, b in zip(target, v))
    d = uu * vv - uv * uv
    if abs(d) < 1e-6:
        return None
    x = (tu * vv - tv * uv) / d
    y = (tv * uu - tu * uv) / d
    return x, y, max(abs(t - x * a - y * b) for t, a, b in zip(target, u, v))

def over_lit_water(p):
    # Caustic light adds the same amount to each channel of the ground under
    # the water; foam lays white over the water by its opacity.
    for sight in (1.0, 0.55):
        rest = [a - opacity * sight * b for a, b in zip(p, water)]
        for c in palette:
            lit = fit(rest, [(1.0 - opacity) * sight * x for x in c], [(1.0 - opacity) * sight] * 3)
            if lit and least <= lit[0] <= 1.02 and 0 <= lit[1] <= 200 and lit[2] <= 5:
                return True
            foam = fit(rest, [sight * (255 - opacity * x) for x in water], [(1.0 - opacity) * sight * x for x in c])
            if foam and 0 <= foam[0] <= 0.65 and 0 <= foam[1] <= 1.02 and foam[2] <= 5:
                return True
    return False

# The game form's own panels, the status bar and the hint strip.
covered = [(0, 0, w, 22), (0, 360, 642, 482), (418, 426, 792, 446)]
samples = [(x, y) for y in range(8, h, 16) for x in range(8, w, 16)
           if not any(l <= x < r and t <= y < b for l, t, r, b in covered)]
counts = {"ground": 0, "black": 0, "water": 0, "lit water": 0, "other": 0}
for x, y in samples:
    p = shot(x, y)
    if sum(p) <= 6:
        counts["black"] += 1
    elif ground(p, 4):
        counts["ground"] += 1
    elif p[2] > p[0] + 40 and p[2] > p[1] + 20 and over_water(p):
        counts["water"] += 1
    elif p[2] > p[0] + 20 and p[2] > p[1] and over_lit_water(p):
        counts["lit water"] += 1
    else:
        counts["other"] += 1
total = float(len(samples))
print(counts)
assert counts["ground"] >= 0.4 * total, ("too little ground in palette colours", counts)
# Whether the start shows water depends on the random map; where it does,
# its pixels are counted above only when they are the water's colour at its
# opacity over lit ground, and anything else blue falls to the rest.
# Shores, fog edges, units and trees: a small rest.
assert counts["other"] <= 0.25 * total, ("too much of the picture is neither", counts)
PY
echo "1 passed, 0 failed"
