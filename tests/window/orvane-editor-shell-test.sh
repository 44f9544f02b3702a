#!/usr/bin/env bash
# The scenario editor's shell in a real window under a virtual X server:
# its seven tabs one at a time (the menus under it never show), a name and
# instructions typed, a quick save, the name changed and the quick load
# bringing the old one back, Exit with Cancel and with a cancelled save
# screen staying in the editor, Exit without saving returning to the menus,
# and the window closed with exit code 0. The editor opens looking at the
# middle of its map. On the way the Players tab raises
# the count of players to four, and again after the quick load (the
# editor's world has spare players). Test opens a game on a copy of the
# scenario; its options menu restarts it on the copy, then returns to the
# editor, with a new loader thread.
# Usage: orvane-editor-shell-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
log=orvane-editor-shell-test.log
quick=KDQuickSave.scn
copy="data/Scenarios/Scenario test.scn"
cleanup() { rm -f KD[0-9][0-9][0-9].bmp "$quick" "$copy"; }
cleanup
trap cleanup EXIT
status=0
timeout -k 20 180 ./orvane -scenarioeditor -inputscript "$script" >"$log" 2>&1 || status=$?
fail() { echo "$1"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
grep -q "the editor opens on a new world" "$log" || fail "the editor had no world of its own"
[ -f "$quick" ] || fail "the quick save wrote no $quick"
for i in $(seq -w 0 17); do [ -f "KD0$i.bmp" ] || fail "no KD0$i.bmp"; done
[ -f "$copy" ] || fail "the test wrote no copy of the scenario"
grep -q "test the edited scenario (message 1039)" "$log" || fail "no test game (1039)"
grep -q "the test copy .* loads on this machine" "$log" || fail "the test game did not load the copy"
grep -q "the game starts again (message 1064)" "$log" || fail "no restart of the test game (1064)"
grep -q "KDMStartLoading: the game starts again on this machine" "$log" || fail "the restart hosted no new game"
grep -q "back from the test game (message 1041" "$log" || fail "no return from the test game (1041)"
[ "$(grep -c 'a new "ScenEdit" thread' "$log")" -ge 2 ] || fail "no new loader thread after the test"

PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the editor's flow"
from screenshots import load
from screenshots import design_point as at, design_region as region, editor_tab_marks as marks
shots = [load("KD%03d.bmp" % i) for i in range(18)]
w, h, _ = shots[0]
assert (w, h) == (1024, 768), (w, h)
# The editor opens looking at the middle of its new map: ground fills the
# view to its corners, with no sky past the map's edge.
for x, y in ((8, 8), (792, 8), (8, 430), (792, 430), (400, 220)):
    r, g, b = at(shots[0], x, y)
    assert g > r and g > b, ("no ground at", x, y, (r, g, b))
# One tab at a time, in order.
for tab in range(7):
    assert marks(shots[tab]) == [tab], ("tab", tab, marks(shots[tab]))
# The menus return at the end; their background never shows in the editor,
# neither in the world's view of the first tabs nor behind the full-screen ones.
menu = at(shots[17], 400, 200)
assert marks(shots[17]) == [], marks(shots[17])
assert menu != (0, 0, 0), menu
for i in range(17):
    # Shots 14 and 15 are the test game's own view, before and after its restart.
    assert i in (14, 15) or at(shots[i], 400, 200) != menu, ("the menus show through", i)
# The test game shows no editor; back from it, the editor is on the Players
# tab where the test began.
game, again, back = shots[14], shots[15], shots[16]
assert marks(game) == [], ("the editor shows in the test game", marks(game))
assert region(game, 0, 560, 400, 40) != region(shots[13], 0, 560, 400, 40), "no test game"
# The restarted game is the game again, with no menu or question left over it.
assert marks(again) == [], ("the editor shows in the restarted game", marks(again))
assert region(again, 0, 560, 400, 40) == region(game, 0, 560, 400, 40), "the restart did not show the game again"
# Where the options menu and its question stood (the minimap below moves).
# The defeat notice of the editor's unit-less world stands there too, and
# its letters' blended edges may differ by a few points between the games;
# a menu or question left open would differ by thousands.
before, after = region(game, 250, 70, 300, 200), region(again, 250, 70, 300, 200)
assert sum(x != y for x, y in zip(before, after)) < 100, "something is left open over the game"
assert marks(back) == [5], ("the editor did not come back", marks(back))
# The name box: typed, changed, and back after the quick load; the
# instructions stay as typed.
name = (40, 52, 500, 22)
words = (40, 112, 300, 20)
typed, changed, loaded = shots[7], shots[8], shots[9]
assert region(typed, *name) != region(shots[6], *name), "the name was not typed"
assert region(typed, *words) != region(shots[6], *words), "the instructions were not typed"
assert region(changed, *name) != region(typed, *name), "the name did not change"
assert region(loaded, *name) == region(typed, *name), "the quick load did not bring the old name back"
assert region(loaded, *words) == region(typed, *words)
# Exit and Cancel, and the cancelled save screen: still the editor on the
# Instructions tab, with no question or screen over it.
for i in (10, 12):
    assert marks(shots[i]) == [6], (i, marks(shots[i]))
    assert region(shots[i], 100, 150, 300, 200) == region(loaded, 100, 150, 300, 200), ("something is left open", i)
# The editor's world has players to spare: two clicks on the count show
# four rows, each with its own colour, and no fifth.
def colour(shot, row):
    return at(shot, 765, 128 + 23 * row)
players = shots[5]
for row in (1, 2, 3, 4):
    assert colour(players, row) != (0, 0, 0), ("no row", row)
assert colour(players, 5) == (0, 0, 0), "a fifth row"
assert len({colour(players, row) for row in (1, 2, 3, 4)}) == 4, "the rows share a colour"
# After the quick load a click still adds a row past the scenario's first
# two: the loaded world kept its spare players.
assert marks(shots[13]) == [5], marks(shots[13])
for row in (1, 2, 3):
    assert colour(shots[13], row) != (0, 0, 0), ("no row after the quick load", row)
# The save screen was open between them.
assert region(shots[11], 100, 50, 300, 280) != region(shots[10], 100, 50, 300, 280), "no save screen"
PY
grep -q "could not be saved" "$log" && fail "a save failed"
# The quick load and the copy read back for the editor match their saves.
[ "$(grep -c 'Game loaded.*checksum OK' "$log")" -ge 2 ] || fail "a load was not checked against its saved checksum"
grep -q "wrong checksum" "$log" && fail "a load does not match its saved checksum"
echo "1 passed, 0 failed"
