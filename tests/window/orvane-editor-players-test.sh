#!/usr/bin/env bash
# The scenario editor's Players tab through its five pages in a real window
# under a virtual X server. On page 0 the count of players goes from two to
# four and player 2's wood is retyped; on page 1 player 2's computer option
# is unticked; on page 2 one of player 2's computer switches is ticked; on
# page 3 ">" moves the stone wall to the disabled list, and among the other
# technologies, grouped by epoch, the dock, whose choice lights the
# transport ship that needs it, and ">" moves both; on page 4 players 1 and
# 2 are allied and a faster game speed is chosen. Undoing, "<" on the
# transport ship brings the dock back with it. A quick save; then
# every choice is undone, page by page, and each page shows the undoing;
# the quick load shows the saved choices again on every page. The program
# ends with 0.
# Usage: orvane-editor-players-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
log=orvane-editor-players-test.log
quick=KDQuickSave.scn
cleanup() { rm -f KD[0-9][0-9][0-9].bmp "$quick"; }
cleanup
trap cleanup EXIT
status=0
timeout -k 20 200 ./orvane -scenarioeditor -inputscript "$script" >"$log" 2>&1 || status=$?
fail() { echo "$1"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
[ -f "$quick" ] || fail "the quick save wrote no $quick"
for i in $(seq 0 18); do name=$(printf 'KD%03d.bmp' "$i"); [ -f "$name" ] || fail "no $name"; done
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the Players tab's choices kept"
from screenshots import load, pixels, ink, alike
shots = [load("KD%03d.bmp" % i) for i in range(19)]
assert (shots[0][0], shots[0][1]) == (1024, 768), (shots[0][0], shots[0][1])
# Saved choices, page by page; the same pages undone (in the order undone);
# the pages after the quick load.
# "other" is page 3 showing the other technologies.
saved = {0: shots[0], 1: shots[1], 2: shots[2], 3: shots[3], "other": shots[5], 4: shots[6]}
undone = {4: shots[7], 3: shots[8], "other": shots[9], 2: shots[10], 1: shots[11], 0: shots[12]}
loaded = {0: shots[13], 1: shots[14], 2: shots[15], 3: shots[16], "other": shots[17], 4: shots[18]}
chosen = shots[4]
def letters(shot, *box):
    return sum(ink(shot, *box))
def yellow(shot, left, top, width, height):
    # A ticked box's mark is yellow; an unticked box shows none.
    return sum(1 for (r, g, b) in pixels(shot, left, top, width, height) if r > 200 and g > 200 and b < 100)
def green(shot, left, top, width, height):
    return sum(1 for (r, g, b) in pixels(shot, left, top, width, height) if g > r + 60 and g > b + 60)
def blue(shot, left, top, width, height):
    return sum(1 for (r, g, b) in pixels(shot, left, top, width, height) if b > r + 60 and b > g + 60)
def red(shot, left, top, width, height):
    return sum(1 for (r, g, b) in pixels(shot, left, top, width, height) if r > g + 40 and r > b + 40)
def each(check, what):
    got = {name: check(pages) for name, pages in (("saved", saved), ("undone", undone), ("loaded", loaded))}
    assert got["saved"] and got["loaded"] and not got["undone"], (what, got)
# Page 0: a fourth player's row (its name at y 266); player 2's wood box.
fourth = (0, 264, 120, 20)
each(lambda p: letters(p[0], *fourth) > 20, "a fourth player")
assert letters(undone[0], *fourth) == 0, "the count did not step back to three"
wood = (333, 210, 77, 22)
assert letters(saved[0], *wood) > 20, "no wood amount shown"
each(lambda p: alike(p[0], saved[0], *wood), "player 2's wood")
# Page 1: player 2's computer option box.
option = (652, 209, 28, 26)
each(lambda p: yellow(p[1], *option) == 0, "player 2's computer option unticked")
assert yellow(undone[1], *option) > 50, "the computer option was not ticked again"
# Page 2: player 2's seventh computer switch.
switch = (602, 209, 26, 26)
each(lambda p: yellow(p[2], *switch) > 50, "player 2's computer switch ticked")
# Page 3: the buildings' lists: the wall on the disabled list's first line,
# two lines left on the allowed list.
disabled = (602, 195, 318, 18)
allowed_third = (192, 231, 318, 18)
each(lambda p: letters(p[3], *disabled) > 20, "a building on the disabled list")
each(lambda p: letters(p[3], *allowed_third) == 0, "two buildings left allowed")
assert letters(undone[3], *allowed_third) > 20, "the wall did not come back to the allowed list"
assert alike(saved[3], loaded[3], *disabled), "the loaded disabled list shows another building"
# Page 3, other technologies grouped by epoch: the dock chosen on the
# allowed list's ninth line lights the transport ship (the twelfth) that
# needs it, and nothing else; ">" moves both to the disabled list's first
# two lines (their names start right of the epoch prefix, where the
# disabled technology of epoch 14 shows nothing); "<" on the transport ship
# brings both back, so the ninth allowed line reads the dock again.
line = lambda left, n, width=318: (left, 195 + 18 * n, width, 18)
assert blue(chosen, *line(192, 11)) > 1000, "the transport ship is not lit as needing the dock"
assert all(blue(chosen, *line(192, n)) == 0 for n in range(0, 11)), "a technology that does not need the dock is lit"
for n in (0, 1):
    each(lambda p: letters(p["other"], *line(626, n, 290)) > 20, "the dock and the transport ship disabled")
ninth = line(192, 8)
assert alike(saved["other"], loaded["other"], *ninth), "the loaded allowed list reads otherwise"
assert not alike(saved["other"], undone["other"], *ninth), "the dock did not come back to the allowed list"
assert alike(undone["other"], chosen, *ninth), "the allowed list's ninth line is not the dock again"
# Page 4: the pair of players 1 and 2 allied (green, not red); the speed.
pair = (158, 112, 20, 20)
each(lambda p: green(p[4], *pair) > 200 and red(p[4], *pair) == 0, "players 1 and 2 allied")
speed = (832, 136, 180, 24)
assert letters(saved[4], *speed) > 20, "no game speed shown"
each(lambda p: alike(p[4], saved[4], *speed), "the faster speed")
PY
echo "1 passed, 0 failed"
