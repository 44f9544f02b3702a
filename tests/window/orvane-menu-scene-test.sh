#!/usr/bin/env bash
# The menu scenes as a person opens them, in a real window under a virtual X
# server: the first scene form from the main screen (its tower where the
# scene's camera sees it, its framed panel with 12-pixel corners at
# 1024 x 768, its spark started on the scene clock), back, then the second
# scene form, whose tower goes on from the orbit the first recorded; out
# through Exit with 0.
# Usage: orvane-menu-scene-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
rm -f KD[0-9][0-9][0-9].bmp
status=0
timeout 240 ./orvane -inputscript "$script" >orvane-menu-scene-test.log 2>&1 || status=$?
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
# The scenes clear to their own colours.
assert near(first(int(100 * sx), int(100 * sy)), (20, 28, 52)), ("first scene's clear", first(int(100 * sx), int(100 * sy)))
assert near(second(int(100 * sx), int(100 * sy)), (40, 24, 36)), ("second scene's clear", second(int(100 * sx), int(100 * sy)))
# The tower stands where the first scene's camera sees it: a warm marker
# below the middle of the view (the camera looks down on it).
warm = [(x, y) for y in range(h // 2, h * 3 // 4) for x in range(w // 2 - 40, w // 2 + 40)
        if first(x, y)[0] > 150 and first(x, y)[0] > first(x, y)[2] + 40]
assert warm, "no tower below the centre of the first scene"
# The panel at 540, 120, 240 x 300 design: on its middle row, the side piece
# (5 pixels) and the left edge, as wide as the 10-pixel corner scaled by
# 1.28 (12 pixels), run in the frame colour up to the filled centre.
left, middle = round(540 * sx), round(270 * sy)
frame = (217, 178, 89)
run = 0
while near(first(left + run, middle), frame, 6):
    run += 1
assert run == 5 + 12, ("frame run", run, [first(left + i, middle) for i in range(0, 20)])
assert not near(first(left + run, middle), frame, 6), "the centre starts after the edge"
PY
echo "1 passed, 0 failed"
