#!/usr/bin/env bash
# Objects, areas and effects made on the Triggers tab of the sample Ford in
# a real window under a virtual X server, as a designer makes them: a new
# area dragged on the map is outlined there; a new object takes one soldier
# by a click and another by a box on the map, and lists both; a
# set-animation effect of that object gets two steps (listed in time order)
# and its preview starts both soldiers' animation; a flare and a player
# view effect are chosen; the quick save, read back into a fresh world,
# matches its saved checksum and shows the object's two soldiers and the
# area's outline again. The program ends with 0.
# Usage: orvane-editor-objects-areas-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
log=orvane-editor-objects-areas-test.log
quick=KDQuickSave.scn
cleanup() { jobs -p | xargs -r kill 2>/dev/null || true; rm -f KD[0-9][0-9][0-9].bmp "$quick" objects-areas-cue-*; }
cleanup
trap cleanup EXIT
rm -f "$log"
fail() { echo "$1"; cat "$log"; exit 1; }
[ -f data/Scenarios/Ford.scn ] || { echo "the sample scenario was not compiled"; exit 1; }
# Cues for the script's wait steps: Ford read, the quick save written (it
# is renamed into place whole), the quick load read and checked.
(python3 "$here/logcue.py" "$log" 'the editor loads "Ford.scn" (loaded)'; : >objects-areas-cue-ford) &
(python3 "$here/logcue.py" --exists "$quick"; : >objects-areas-cue-saved) &
(python3 "$here/logcue.py" "$log" '(checksum OK)'; : >objects-areas-cue-loaded) &
status=0
timeout -k 20 240 ./orvane -scenarioeditor -inputscript "$script" >"$log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "orvane ended with $status"
grep -q "could not be saved" "$log" && fail "a save failed"
# The preview set the object's two soldiers going.
grep -q "KDSMAnimationManager: 2 units begin an animation" "$log" || fail "the preview animated not the object's two units"
# The quick load, in a fresh world, matches what was saved.
grep -q -E 'Game loaded.*checksum OK' "$log" || fail "the quick load was not checked against its saved checksum"
for i in $(seq 0 7); do [ -f "$(printf KD%03d.bmp "$i")" ] || fail "no shot $i"; done
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the objects, areas and effects"
from screenshots import alike, load, outlined, text
(bare, dragged, picked, animated, flare, view, object_loaded, area_loaded) = [load("KD%03d.bmp" % i) for i in range(8)]
assert (bare[0], bare[1]) == (1024, 768), (bare[0], bare[1])
def bright(shot, left, top, width, height):
    return sum(text(shot, left, top, width, height))
assert outlined(dragged, bare) > 1000, ("the dragged area is not outlined", outlined(dragged, bare))
assert outlined(bare, dragged) == 0, "the ground before the drag is outlined"
# The object's unit list: lines 16.64 pixels apart from y 435.
def unit(shot, line):
    return bright(shot, 296, 435 + round(16.64 * line), 240, 14)
assert unit(picked, 0) > 20 and unit(picked, 1) > 20 and unit(picked, 2) == 0, \
    ("not the two soldiers", [unit(picked, i) for i in range(3)])
# The animation's steps: two lines, 16.64 pixels apart from y 645.
def step(shot, line):
    return bright(shot, 384, 645 + round(16.64 * line), 320, 14)
assert step(animated, 0) > 20 and step(animated, 1) > 20 and step(animated, 2) == 0, "not two steps"
# The action combo names the set-animation, flare and view actions apart.
assert not alike(animated, flare, 360, 440, 260, 18), "the flare action is not shown"
assert not alike(flare, view, 360, 440, 260, 18), "the view action is not shown"
# After the quick load the object lists its two soldiers as before, and the
# area is outlined again over the ground the object's shot shows.
assert unit(object_loaded, 0) > 20 and unit(object_loaded, 1) > 20 and unit(object_loaded, 2) == 0, \
    "the loaded object lost its soldiers"
assert alike(object_loaded, picked, 294, 433, 240, 34), "the loaded object lists other units"
assert outlined(area_loaded, object_loaded) > 1000, "the loaded area is not outlined"
PY
echo "1 passed, 0 failed"
