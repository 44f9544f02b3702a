#!/usr/bin/env bash
# The Triggers tab's area and animation editors in a real window under a
# virtual X server: a new area has no place until a drag on the drawn map
# gives it one and outlines it there, its centre button moves the view, and
# a quick save and load keep its place (and its outline) after the area was
# deleted. An animation effect's steps, added at 2 s and then at 1 s, list
# in time order and come back from a quick save and load. The program ends
# with 0.
# Usage: orvane-editor-areas-steps-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
log=orvane-editor-areas-steps-test.log
quick=KDQuickSave.scn
cleanup() { rm -f KD[0-9][0-9][0-9].bmp "$quick"; }
cleanup
trap cleanup EXIT
status=0
timeout -k 20 180 ./orvane -scenarioeditor -inputscript "$script" >"$log" 2>&1 || status=$?
fail() { echo "$1"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
[ -f "$quick" ] || fail "the quick save wrote no $quick"
for i in 0 1 2 3 4 5 6 7; do [ -f "KD00$i.bmp" ] || fail "no KD00$i.bmp"; done
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the area's place"
from screenshots import load, outlined, pixels, text
new, dragged, centred, deleted, loaded, first, both, reloaded = [load("KD%03d.bmp" % i) for i in range(8)]
w, h, _ = new
assert (w, h) == (1024, 768), (w, h)
def bright(shot, left, top, width, height):
    return sum(text(shot, left, top, width, height))
def unplaced(shot):
    # The red "no location" line under the kind combo.
    return sum(1 for (r, g, b) in pixels(shot, 294, 411, 120, 16) if r > 180 and g < 80 and b < 80) > 20
def centre_button(shot):
    return bright(shot, 556, 382, 100, 16) > 20
def row(shot):
    # The component list's first line.
    return bright(shot, 6, 413, 240, 16)
assert row(new) > 20 and unplaced(new) and not centre_button(new), "a new area has a place"
assert not unplaced(dragged) and centre_button(dragged), "the drag on the map gave the area no place"
assert outlined(dragged, new) > 1000, ("the dragged area is not outlined on the map", outlined(dragged, new))
# The centre button moves the view: the picture above the panel changes.
moved = sum(1 for y in range(0, 340, 4) for x in range(0, 1024, 4) if centred[2](x, y) != dragged[2](x, y))
assert moved > 1000, ("the view did not move to the area", moved)
assert row(deleted) == 0, "the area was not deleted"
# The deleted area's outline goes with it; the loaded area shows it again.
assert outlined(centred, deleted) > 100 and outlined(deleted, centred) == 0, "the deleted area stays outlined"
assert row(loaded) > 20 and not unplaced(loaded) and centre_button(loaded), "the quick load lost the area's place"
assert outlined(loaded, deleted) > 100, "the loaded area is not outlined"
# The animation steps' list: lines 16.64 pixels apart from y 645.
def step(shot, line, shift=0):
    return text(shot, 384, 645 + round(16.64 * line) + shift, 320, 14)
def same(a, line_a, b, line_b):
    # The same text on the same back (both lines chosen, or neither); a
    # line may stand a pixel higher or lower.
    return any(sum(p != q for p, q in zip(step(a, line_a, d), step(b, line_b))) <= 3 for d in (-1, 0, 1))
assert sum(step(first, 0)) > 20 and sum(step(first, 1)) == 0, "the first step is not listed alone"
assert sum(step(both, 0)) > 20 and sum(step(both, 1)) > 20 and sum(step(both, 2)) == 0, "not two steps"
# The step at 2 s moved down to the second line, chosen there as it was
# when it stood alone: the step at 1 s went before it.
assert same(both, 1, first, 0), "the 2 s step is not second"
# The load shows both steps again, the first as before.
assert sum(step(reloaded, 0)) > 20 and sum(step(reloaded, 1)) > 20 and sum(step(reloaded, 2)) == 0, "the steps did not come back"
assert same(reloaded, 0, both, 0), "the 1 s step came back otherwise"
PY
echo "1 passed, 0 failed"
