#!/usr/bin/env bash
# The scenario editor's Terrain, Units and Players tabs in a real window
# under a virtual X server. A rock stroke across the map changes the ground
# under it and nothing far from it. The Units tab, with the civilization
# filter off, lists the sample's three buildings (stone gate, stone wall,
# storehouse); a storehouse is set on the map, a wall laid by three clicks,
# a gate set into the wall's middle, and a quick save made; a double click
# on the gate picks it up and leaves its place in the wall empty. The Terrain
# tab's remove tool stroked over the storehouse takes it away, and the quick
# load brings it back, the view looking where it looked. On the Players
# tab the count of players goes to three, player 2 is named and its
# civilization and starting epoch changed; a quick save, another name and
# civilization, and the quick load shows the saved ones again, page 1 under
# its own headers. The program ends with 0.
# Usage: orvane-editor-paint-units-players-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
log=orvane-editor-paint-units-players-test.log
quick=KDQuickSave.scn
cleanup() { rm -f KD[0-9][0-9][0-9].bmp "$quick"; }
cleanup
trap cleanup EXIT
status=0
timeout -k 20 200 ./orvane -scenarioeditor -inputscript "$script" >"$log" 2>&1 || status=$?
fail() { echo "$1"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
[ -f "$quick" ] || fail "the quick save wrote no $quick"
for i in $(seq 0 13); do name=$(printf 'KD%03d.bmp' "$i"); [ -f "$name" ] || fail "no $name"; done
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the tabs' work"
from screenshots import load, pixels, text, ink, alike, stone, PANEL_GAP
(before, stroked, listed, built, gated, picked, removed, reloaded,
 named, page1, changed1, renamed, loaded, loaded1) = [load("KD%03d.bmp" % i) for i in range(14)]
assert (before[0], before[1]) == (1024, 768), (before[0], before[1])
def changed(a, b, left, top, width, height):
    return sum(1 for y in range(top, top + height, 2) for x in range(left, left + width, 2)
               if sum(abs(p - q) for p, q in zip(a[2](x, y), b[2](x, y))) > 60)
def units(shot, left, top, width, height):
    # The sample buildings are drawn dark grey; the ground is green, the
    # painted rock brown.
    return sum(1 for (r, g, b) in pixels(shot, left, top, width, height)
               if max(r, g, b) < 110 and max(r, g, b) - min(r, g, b) < 25)
# The stroke along y 200 from x 400 to 700 paints rock there and nowhere far off.
assert changed(before, stroked, 380, 150, 340, 100) > 500, "the rock stroke changed no ground"
assert changed(before, stroked, 0, 380, 1024, 170) == 0, "the stroke changed ground far from it"
# The chosen rock's preview picture, right of the terrain list, in the rock's
# greys; the Units tab hides it.
def rock(shot):
    return sum(1 for (r, g, b) in pixels(shot, 765, 627, 64, 60)
               if 85 <= max(r, g, b) <= 140 and r >= g >= b and r - b <= 30)
assert rock(stroked) > 3500, ("no rock preview", rock(stroked))
assert rock(listed) == 0, ("the preview stays on the Units tab", rock(listed))
# The grass line's small picture in front of its name.
grass = sum(1 for (r, g, b) in pixels(stroked, 539, 610, 12, 12) if g > r + 20 and g > b + 20)
assert grass > 130, ("no grass picture in the terrain list", grass)
# The class list: three lines 18 pixels apart from y 46, and no fourth.
lines = [sum(text(listed, 6, 46 + 18 * i, 200, 16)) for i in range(4)]
assert all(n > 20 for n in lines[:3]) and lines[3] == 0, ("not three buildings listed", lines)
# The Units tab's panel picture shows behind its controls, and only there:
# the Terrain tab's view reaches the window's left edge.
assert stone(listed, *PANEL_GAP) > 1000, ("no panel picture behind the Units tab", stone(listed, *PANEL_GAP))
assert stone(stroked, *PANEL_GAP) < 100, ("the Units tab's panel shows on the Terrain tab", stone(stroked, *PANEL_GAP))
wall = (360, 90, 460, 380)
assert units(built, *wall) - units(listed, *wall) > 5000, "no wall was laid"
# The storehouse stands at the view's upper right, above the wall's end.
store = (760, 0, 240, 300)
assert units(listed, *store) < 20 and units(gated, *store) > 500, "no storehouse was set"
# The gate stood in the wall's middle: picked up, it leaves a gap there.
middle = (450, 140, 220, 220)
assert units(picked, *middle) * 2 < units(gated, *middle), "no gate was picked up from the wall"
assert units(removed, *store) < 20, "the remove tool left the storehouse"
assert units(reloaded, *store) > 500, "the quick load did not bring the storehouse back"
# Players: a third row, and player 2's name box (x 130, y 208).
assert sum(ink(named, 0, 238, 300, 18)) > 20, "the count of players did not reach three"
name = (130, 208, 170, 18)
assert sum(ink(named, *name)) > 20 and not alike(named, renamed, *name), "the name was not retyped"
assert alike(named, loaded, *name), "the quick load did not bring the saved name back"
# Page 1, player 2's civilization and starting epoch (x 128 to 470).
civilization = (128, 208, 342, 18)
assert not alike(page1, changed1, *civilization), "the civilization and epoch did not change"
assert alike(changed1, loaded1, *civilization), "the quick load lost the civilization or the epoch"
# Its headers are page 1's, as before the load (x 128, y 108).
assert alike(changed1, loaded1, 128, 106, 480, 20), "page 1 came back under other headers"
PY
echo "1 passed, 0 failed"
