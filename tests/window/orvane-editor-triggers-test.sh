#!/usr/bin/env bash
# The scenario editor's Triggers tab in a real window under a virtual X
# server: the world's ground in the editor's view, New on every component
# tab draws the new line and its editor, a trigger renamed, three kinds of
# effect (the computer players' attribute with a value from its slider) and
# the panel of every category, a quick save, and a quick load that brings
# the saved script back, the attribute's value included. The program ends
# with 0.
# Usage: orvane-editor-triggers-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
log=orvane-editor-triggers-test.log
quick=KDQuickSave.scn
cleanup() { rm -f KD[0-9][0-9][0-9].bmp "$quick"; }
cleanup
trap cleanup EXIT
status=0
timeout -k 20 180 ./orvane -scenarioeditor -inputscript "$script" >"$log" 2>&1 || status=$?
fail() { echo "$1"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
[ -f "$quick" ] || fail "the quick save wrote no $quick"
for i in $(seq -w 0 15); do [ -f "KD0$i.bmp" ] || fail "no KD0$i.bmp"; done
grep -q "could not be saved" "$log" && fail "a save failed"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the Triggers tab's work"
from screenshots import alike, load, pixels, selected, text
shots = [load("KD%03d.bmp" % i) for i in range(16)]
w, h, _ = shots[0]
assert (w, h) == (1024, 768), (w, h)
# Window points: the screenshots are read in window pixels here.
def bright(shot, left, top, width, height):
    return sum(text(shot, left, top, width, height))
def row(shot, line):
    # The component list's lines, 17 pixels apart from y 413.
    return bright(shot, 6, 413 + 17 * line, 240, 16)
def marked(shot, left, top, width, height):
    # The wrapper lists' selected line is drawn on blue.
    return sum(1 for (r, g, b) in pixels(shot, left, top, width, height) if b > 200 and r < 60 and g < 60)
(editor, new_trigger, renamed, condition, object_effect, attribute, player, trigger_effect, media, game,
 objects, areas, cameras, two, loaded, last) = shots
# The editor's view shows its world's ground (grass green) above the panel.
grass = sum(1 for y in range(0, 340, 4) for x in range(0, 1024, 4)
            if (lambda p: p[1] > 60 and p[1] > p[0] + 20)(editor[2](x, y)))
assert grass > 500, ("the editor's view shows no ground", grass)
# Before New the list is empty; after it the line is drawn, and the
# trigger editor with its two wrapper lists (the blue lines).
assert row(shots[0], 0) == 0
for name, shot in (("trigger", new_trigger), ("renamed", renamed), ("condition", condition),
                   ("object effect", object_effect), ("object", objects), ("area", areas), ("camera path", cameras)):
    assert row(shot, 0) > 20, ("no line after New", name, row(shot, 0))
    assert row(shot, 1) == 0, ("a second line", name)
assert marked(new_trigger, 294, 412, 240, 16) > 500, "the trigger editor's conditions are not drawn"
assert marked(new_trigger, 563, 412, 240, 16) > 500, "the trigger editor's effects are not drawn"
assert bright(new_trigger, 370, 362, 150, 16) > 20, "the name box is empty"
assert not alike(renamed, new_trigger, 6, 413, 240, 16), "the rename did not reach the list"
# Three effects, one line each, the newest selected.
assert row(attribute, 0) > 20 and row(attribute, 1) > 20 and row(attribute, 2) == 0
assert row(player, 2) > 20 and row(player, 3) == 0
# The attribute panel: the attribute's name, the first value's range, its
# slider's value beside it; the player effect shows another panel.
assert bright(attribute, 370, 465, 200, 16) > 20, "no attribute name"
assert bright(attribute, 405, 492, 40, 16) > 10, "no range"
assert bright(attribute, 640, 492, 40, 16) > 10, "no value"
assert not alike(player, attribute, 290, 440, 500, 80), "the player effect shows the attribute panel"
# Each category shows a panel of its own, under its own title.
panels = (object_effect, attribute, player, trigger_effect, media, game)
for i, a in enumerate(panels):
    assert bright(a, 290, 412, 300, 100) > 100, ("an empty effect panel", i)
    for b in panels[i + 1:]:
        assert not alike(a, b, 290, 412, 500, 140), ("two categories show one panel", i)
# A second trigger after the save, gone after the quick load.
assert row(two, 1) > 20, "no second trigger"
assert row(loaded, 0) > 20 and row(loaded, 1) == 0, "the quick load did not bring the saved triggers back"
# The loaded trigger is shown, not the one the load took away.
assert selected(loaded, 0) and alike(loaded, renamed, 6, 413, 240, 16), "the loaded trigger is not selected"
assert alike(loaded, renamed, 370, 362, 200, 16), "the name box shows another trigger"
# The saved effects came back, and the attribute effect with its value.
assert row(last, 2) > 20 and row(last, 3) == 0, "the effects did not come back"
assert alike(last, attribute, 290, 440, 420, 80), "the attribute effect came back otherwise"
PY
echo "1 passed, 0 failed"
