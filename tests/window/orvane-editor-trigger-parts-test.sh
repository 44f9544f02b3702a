#!/usr/bin/env bash
# The scenario editor's Triggers tab in a real window under a virtual X
# server: an area, a condition, an effect and a camera path with a camera
# made, a trigger built from them (the condition joined by AND, the effect
# with a delay of 1.5 s), a quick save, the trigger deleted, and a quick
# load that brings it back selected, with its wrappers as they were. The
# condition's usage form lists the trigger on a panel that holds its OK
# button; its line jumps to the trigger, OK closes it. The program ends
# with 0.
# Usage: orvane-editor-trigger-parts-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
log=orvane-editor-trigger-parts-test.log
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
grep -q "could not be saved" "$log" && fail "a save failed"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the trigger and its parts"
from screenshots import alike, load, pixels, selected, text
area, cameras, built, deleted, loaded, usage, jumped, closed = [load("KD%03d.bmp" % i) for i in range(8)]
w, h, _ = area
assert (w, h) == (1024, 768), (w, h)
# Window pixels: text is yellow or white, selected wrapper lines are blue.
def bright(shot, left, top, width, height):
    return sum(text(shot, left, top, width, height))
def row(shot, line):
    return bright(shot, 6, 413 + 17 * line, 240, 16)
# The new area, and the camera in both camera lists.
assert row(area, 0) > 20, "no area line"
assert bright(cameras, 270, 409, 135, 16) > 20, "no camera in the camera list"
assert bright(cameras, 462, 409, 135, 16) > 20, "no camera in the path's list"
# The trigger: two condition lines (the condition, then the appended
# <Always> after AND), one effect line with its delay at the right.
assert row(built, 0) > 20 and row(built, 1) == 0
conditions = [bright(built, 294, 412 + 13 * i, 240, 13) for i in range(3)]
assert conditions[0] > 20 and conditions[1] > 20 and conditions[2] == 0, conditions
assert bright(built, 770, 412, 34, 16) > 10, "no delay on the effect line"
assert bright(built, 563, 429, 240, 13) == 0, "a second effect line"
# Deleted: no trigger and no trigger editor.
assert row(deleted, 0) == 0, "the trigger was not deleted"
assert bright(deleted, 294, 412, 240, 30) == 0, "the trigger editor is still shown"
# Loaded: the trigger is back and selected, its name shown, its wrapper
# lists read as before the save.
assert row(loaded, 0) > 20, "the quick load did not bring the trigger back"
assert selected(loaded, 0) and alike(loaded, built, 6, 413, 240, 16), "the loaded trigger is not selected"
assert alike(loaded, built, 370, 362, 200, 16), "the name box shows another trigger"
def spans(shot, left, top, width, lines):
    # Each wrapper line's first and last lettered column: the same texts span
    # the same columns whichever line is selected (white on blue, else
    # yellow) and whatever lies behind the see-through back.
    out = []
    for i in range(lines):
        columns = [x for x in range(left, left + width) if any(text(shot, x, top + 13 * i, 1, 13))]
        out.append((columns[0], columns[-1]) if columns else None)
    return out
def same_spans(a, b):
    return all((p is None) == (q is None) and (p is None or (abs(p[0] - q[0]) <= 3 and abs(p[1] - q[1]) <= 3))
               for p, q in zip(a, b))
assert same_spans(spans(loaded, 294, 412, 240, 3), spans(built, 294, 412, 240, 3)), \
    ("the conditions came back otherwise", spans(loaded, 294, 412, 240, 3), spans(built, 294, 412, 240, 3))
assert alike(loaded, built, 563, 412, 242, 30), "the effects came back otherwise"
# The usage form: its panel (design 200, 25, 400 x 225) reaches down to the
# OK button (design y 210 to 235), and its list names the trigger.
def panel(shot, x, y):
    # The panel is pale and warm; the sky past the map's edge is pale but
    # bluer than it is red.
    r, g, b = shot[2](x, y)
    return r > 150 and g > 150 and 100 < b <= r
assert panel(usage, 300, 60) and panel(usage, 740, 300), "no usage panel over the whole form"
assert panel(usage, 470, 310), "the panel ends above the OK button"
assert bright(usage, 310, 66, 300, 16) > 20, "the usage list is empty"
# Its line chose the trigger: the Triggers list and the trigger editor show.
assert row(jumped, 0) > 20 and bright(jumped, 294, 412, 240, 30) > 20, "the usage line did not jump to the trigger"
# OK closed it.
assert not any(panel(closed, x, y) for x in range(260, 760, 20) for y in range(40, 320, 20)), "the usage form stayed"
PY
echo "1 passed, 0 failed"
