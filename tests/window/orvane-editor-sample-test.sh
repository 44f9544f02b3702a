#!/usr/bin/env bash
# The scenario editor on the sample scenario Ford, in a real window under a
# virtual X server: the editor's Load opens the load screen, whose Load
# reads Ford into the editor. Then the seven tabs (the full-screen ones show
# no world), a name and instructions typed, a quick save, the name changed
# and the quick load bringing the old one back, Test and the return from the
# test game with a new loader thread, Exit with Cancel and with a cancelled
# save screen staying in the editor, Exit without saving returning to the
# menus, and the window closed with exit code 0.
# Usage: orvane-editor-sample-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
log=orvane-editor-sample-test.log
quick=KDQuickSave.scn
copy="data/Scenarios/Scenario test.scn"
shots=17
# A settings folder of its own: the load screen selects the scenario last
# opened, which another run before this one may have left at any other.
home="$(mktemp -d)"
cleanup() { rm -f KD[0-9][0-9][0-9].bmp "$quick" "$copy"; [ -z "${home:-}" ] || rm -rf "$home"; }
rm -f KD[0-9][0-9][0-9].bmp "$quick" "$copy"
trap cleanup EXIT
export HOME="$home"
unset XDG_CONFIG_HOME
status=0
timeout -k 20 180 ./orvane -scenarioeditor -inputscript "$script" >"$log" 2>&1 || status=$?
fail() { echo "$1"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
grep -q 'the editor loads "Ford.scn" (loaded)' "$log" || fail "the editor's Load did not read Ford"
[ -f "$quick" ] || fail "the quick save wrote no $quick"
for i in $(seq 0 $((shots - 1))); do [ -f "$(printf KD%03d.bmp "$i")" ] || fail "no shot $i"; done
[ -f "$copy" ] || fail "the test wrote no copy of the scenario"
grep -q "test the scenario from a copy (message 1028)" "$log" || fail "the loader thread had no test message (1028)"
grep -q "test the edited scenario (message 1039)" "$log" || fail "no test game (1039)"
grep -q "the test copy .* loads on this machine" "$log" || fail "the test game did not load the copy"
grep -q "back from the test game (message 1041" "$log" || fail "no return from the test game (1041)"
[ "$(grep -c 'a new "ScenEdit" thread' "$log")" -ge 2 ] || fail "no new loader thread after the test"
grep -q "could not be saved" "$log" && fail "a save failed"
# The quick load and the copy read back for the editor match their saves.
[ "$(grep -c 'Game loaded.*checksum OK' "$log")" -ge 2 ] || fail "a load was not checked against its saved checksum"

PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - "$shots" <<'PY' || fail "the screenshots do not show the editor's flow on Ford"
import sys
from screenshots import load, text
from screenshots import design_point as at, design_region as region, editor_tab_marks as marks
shots = [load("KD%03d.bmp" % i) for i in range(int(sys.argv[1]))]
w, h, _ = shots[0]
assert (w, h) == (1024, 768), (w, h)
sx, sy = w / 800.0, h / 600.0
def ground(shot):
    # Points of the world's view area where the map's grass shows.
    return sum(1 for (r, g, b) in region(shot, 0, 0, 800, 430) if g > r + 20 and g > b + 20)
def ink(shot, left, top, width, height):
    return sum(text(shot, int(left * sx), int(top * sy), int(width * sx), int(height * sy)))
# The load screen stands in place of the editor, with no tab showing.
assert marks(shots[0]) == [], marks(shots[0])
# One tab at a time, in order, from the Map tab the load opened on.
tabs = shots[1:8]
for tab in range(7):
    assert marks(tabs[tab]) == [tab], ("tab", tab, marks(tabs[tab]))
# The view tabs show Ford's grass; the full-screen ones (Players,
# Instructions) show no world at all.
for tab in range(5):
    assert ground(tabs[tab]) > 500, ("no map on tab", tab, ground(tabs[tab]))
for tab in (5, 6):
    assert ground(tabs[tab]) == 0, ("the world shows behind a full-screen tab", tab, ground(tabs[tab]))
# The Players tab lists Ford's two players, and no third.
def colour(shot, row):
    return at(shot, 765, 128 + 23 * row)
assert colour(tabs[5], 1) != (0, 0, 0) and colour(tabs[5], 2) != (0, 0, 0), "Ford's players are missing"
assert colour(tabs[5], 3) == (0, 0, 0), "a third player row"
# The name box holds Ford's name and the instructions box its text before
# anything is typed.
name = (40, 52, 500, 22)
words = (40, 112, 700, 20)
assert ink(tabs[6], *name) > 20, "no scenario name was loaded"
assert ink(tabs[6], *words) > 50, "no instructions were loaded"
# Typed, changed, and back after the quick load.
typed, changed, loaded = shots[8], shots[9], shots[10]
assert region(typed, *name) != region(tabs[6], *name), "the name was not typed"
assert region(typed, *words) != region(tabs[6], *words), "the instructions were not typed"
assert region(changed, *name) != region(typed, *name), "the name did not change"
assert region(loaded, *name) == region(typed, *name), "the quick load did not bring the old name back"
assert region(loaded, *words) == region(typed, *words)
# The test game shows no editor; back from it, the editor is on the
# Instructions tab where the test began, with the name as it was.
game, back = shots[11], shots[12]
assert marks(game) == [], ("the editor shows in the test game", marks(game))
assert region(game, 0, 560, 400, 40) != region(loaded, 0, 560, 400, 40), "no test game"
assert marks(back) == [6], ("the editor did not come back", marks(back))
assert region(back, *name) == region(loaded, *name), "the test lost the name"
# Exit and Cancel, and the cancelled save screen: still the editor on the
# Instructions tab, with no question or screen over it; the save screen was
# open between them.
for i in (13, 15):
    assert marks(shots[i]) == [6], (i, marks(shots[i]))
    assert region(shots[i], 100, 150, 300, 200) == region(back, 100, 150, 300, 200), ("something is left open", i)
assert region(shots[14], 100, 50, 300, 280) != region(shots[13], 100, 50, 300, 280), "no save screen"
# Exit without saving: the menus come back.
menus = shots[16]
assert marks(menus) == [], marks(menus)
assert at(menus, 400, 200) != (0, 0, 0) and at(menus, 400, 200) != at(back, 400, 200), "the menus did not come back"
PY
echo "1 passed, 0 failed"
