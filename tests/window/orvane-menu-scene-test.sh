#!/usr/bin/env bash
# The menu scenes as a person opens them, in a real window under a virtual X
# server: the first scene form from the main screen (its tower where the
# scene's camera sees it, its framed panel with 12-pixel corners at
# 1024 x 768, its spark started on the scene clock), swapped by its button
# for the second scene form, whose tower goes on from the orbit the first
# recorded in front of the form's JPEG picture (both
# towers drawn as models through the unit program); out
# through Exit with 0.
# Usage: orvane-menu-scene-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
rm -f KD[0-9][0-9][0-9].bmp
status=0
timeout -k 20 240 ./orvane -inputscript "$script" >orvane-menu-scene-test.log 2>&1 || status=$?
cleanup() { rm -f KD[0-9][0-9][0-9].bmp; }
trap cleanup EXIT
fail() { echo "$1"; cat orvane-menu-scene-test.log; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
for shot in KD000.bmp KD001.bmp; do [ -f "$shot" ] || fail "no $shot"; done
# Frames advance the clock by at most 500 ms: the spark starts on the first
# frame at or after 1500 ms, at its tag point.
grep -q "menu_orbit.xml: effect started at scene time 1[5-9][0-9][0-9] (1.50 0.00 3.00)" orvane-menu-scene-test.log ||
  fail "the delayed spark did not start at 1500 ms of the scene clock"
recorded=$(grep -o "records its orbits as menu_flag (first orbit [-0-9.]*)" orvane-menu-scene-test.log | head -1 |
           grep -o "[-0-9.]*)" | tr -d ')')
taken=$(grep -o "menu_orbit_next.xml: a model takes the data recorded as menu_flag (first orbit [-0-9.]*)" \
          orvane-menu-scene-test.log | head -1 | grep -o "[-0-9.]*)" | tr -d ')')
[ -n "$recorded" ] && [ -n "$taken" ] || fail "the orbit was not recorded and read back"
python3 -c "import sys; a, b = float(sys.argv[1]), float(sys.argv[2]); sys.exit(0 if a != 0.0 and abs(a - b) < 0.05 else 1)" \
  "$recorded" "$taken" || fail "the second scene's orbit ($taken) is not the first's ($recorded)"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the scenes"
from screenshots import load
w, h, first = load("KD000.bmp")
_, _, second = load("KD001.bmp")
sx, sy = w / 800.0, h / 600.0
def near(colour, want, slack=3):
    return all(abs(a - b) <= slack for a, b in zip(colour, want))
# The first scene clears to its colour; the second has the form's JPEG
# picture behind it: night sky at its top left, fields at its bottom left.
assert near(first(int(100 * sx), int(100 * sy)), (20, 28, 52)), ("first scene's clear", first(int(100 * sx), int(100 * sy)))
assert near(second(int(100 * sx), int(100 * sy)), (16, 22, 48), 12), ("second form's sky", second(int(100 * sx), int(100 * sy)))
assert near(second(int(100 * sx), int(580 * sy)), (80, 140, 60), 12), ("second form's fields", second(int(100 * sx), int(580 * sy)))
# The tower stands where each scene's camera sees it: drawn as a model, it
# covers most of the view below the middle, its sides as far left of the
# centre as right (the camera looks along the tower's axis).
def tower(picture, clear):
    # Stone grey: red and green alike, unlike the clear colour and the picture.
    return [(x, y) for y in range(h // 2, h * 3 // 4) for x in range(w // 2 - 40, w // 2 + 40)
            if not near(picture(x, y), clear, 6) and max(picture(x, y)) < 100 and abs(picture(x, y)[0] - picture(x, y)[1]) <= 6]
def centre_of(picture, clear, y):
    # Left of the framed panel (540 design pixels).
    xs = [x for x in range(w // 5, round(530 * sx)) if not near(picture(x, y), clear, 6) and max(picture(x, y)) < 100]
    return (min(xs) + max(xs)) / 2.0 if xs else -1.0
for picture, clear in ((first, (20, 28, 52)), (second, (16, 22, 48))):
    assert len(tower(picture, clear)) > 80 * (h // 4) // 2, ("no tower below the centre", clear)
assert abs(centre_of(first, (20, 28, 52), h * 5 // 8) - w / 2.0) < 24, ("tower off centre", centre_of(first, (20, 28, 52), h * 5 // 8))
# The panel at 540, 120, 240 x 300 design, drawn from its textures: on its
# middle row the side piece (5 pixels), then the left edge, as wide as the
# 10-pixel corner scaled by 1.28 (12 pixels): the main texture's gold and
# red border, then its black inside up to the centre's fill.
left, middle = round(540 * sx), round(270 * sy)
edge = [first(left + i, middle) for i in range(0, 24)]
gold = first(left + 5, middle)
assert gold[0] > 200 and gold[1] > 150 and gold[2] < 100, ("the edge starts in gold", edge)
x = left + 5
while x < left + 24 and max(first(x, middle)) >= 8:
    x += 1
while x < left + 24 and max(first(x, middle)) < 8:
    x += 1
assert abs((x - left) - (5 + 12)) <= 1, ("frame width", x - left, edge)
assert near(first(x + 1, middle), (20, 25, 47), 6), ("the centre after the edge", edge)
PY
echo "1 passed, 0 failed"
