#!/usr/bin/env bash
# A trigger built as a designer builds it, in a real window under a virtual X
# server: the scenario editor, opened by the command line, reads the
# two-player sample Ford through its Load; on the Triggers tab two new
# conditions (player 1's food at least 100; the game's time from 30 s), a
# trigger "Reward" that joins them with AND and a third line with OR and
# NOT, two effects with delays 1.5 and 0 (the second moved up), one of
# Ford's conditions deleted, the usage form of the food condition and its
# line followed, a quick save, the trigger deleted and a quick load.
# The shots show the wrapper lists with the OR separator, the NOT prefix
# and the delays; the lists read the same after the deletion renumbered the
# conditions and after the quick load brought the deleted trigger back. The
# quick save holds the names the lists show. The program ends with 0.
# Usage: orvane-editor-trigger-flow-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
log=orvane-editor-trigger-flow-test.log
quick=KDQuickSave.scn
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -f KD[0-9][0-9][0-9].bmp trigger-flow-cue-* trigger-flow.script "$quick"
}
cleanup
trap cleanup EXIT
fail() { echo "$1"; cat "$log"; exit 1; }
[ -f data/Scenarios/Ford.scn ] || { echo "the sample scenario was not compiled"; exit 1; }
# The load screen lists the folder's scenarios sorted by name, 18 pixels a
# line from window y 84.
row() { ls data/Scenarios/*.scn | sed 's|.*/||; s|\.scn$||' | LC_ALL=C sort | grep -n -x -F "$1" | cut -d: -f1; }
# cue <log text> <seconds> <file>: makes the file that long after the log
# first shows the text, for the input script's wait steps.
cue() {
  (python3 "$here/logcue.py" "$log" "$1"; sleep "$2"; : >"$3") &
}
sed "s/FORD_Y/$((84 + 18 * ($(row Ford) - 1)))/" "$script" >trigger-flow.script
: >"$log"
cue 'the editor loads "Ford.scn" (loaded)' 0.5 trigger-flow-cue-loaded
status=0
timeout -k 20 240 ./orvane -scenarioeditor -inputscript trigger-flow.script >>"$log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "orvane ended with $status"
grep -q "could not be saved" "$log" && fail "a save failed"
[ -f "$quick" ] || fail "the quick save wrote no $quick"
shots=16
for i in $(seq 0 $((shots - 1))); do [ -f "$(printf KD%03d.bmp "$i")" ] || fail "no shot $i"; done
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the shots do not show the trigger as it was built"
from screenshots import alike, ink, load, pixels, selected, text
(food, game, conditions, effects, moved, deleted, renumbered, food_before, game_before,
 usage, jumped, closed, gone, loaded, food_after, game_after) = [load("KD%03d.bmp" % i) for i in range(16)]
w, h, _ = food
assert (w, h) == (1024, 768), (w, h)
def bright(shot, left, top, width, height):
    return sum(text(shot, left, top, width, height))
def row(shot, line):
    # The component list's lines, 17 pixels apart from y 413.
    return bright(shot, 6, 413 + 17 * line, 240, 16)
# The wrapper lists: conditions from x 294, effects from x 563, 243 wide,
# lines 13 pixels apart from y 412; an effect's delay stands at the right.
CONDITIONS, EFFECTS, NAME, DELAY = (294, 243), (563, 243), (563, 195), (765, 41)
def line(shot, column, n):
    return ink(shot, column[0], 412 + 13 * n, column[1], 13)
def same(a, la, b, lb, column):
    # The same letters on line la of one shot as on line lb of another.
    ta, tb = line(a, column, la), line(b, column, lb)
    return sum(x != y for x, y in zip(ta, tb)) <= 2 + 0.2 * max(sum(ta), sum(tb))
def span(mask, width):
    columns = [x for x in range(width) if any(mask[x::width])]
    return (columns[0], columns[-1]) if columns else None
def lines_as(a, b, column, count):
    return all(same(a, n, b, n, column) for n in range(count))
def spans_as(a, b, column, count):
    # The same texts span the same columns whichever line is selected (white
    # on blue, else yellow), where the letters' masks differ at their edges.
    def near(p, q):
        return (p is None) == (q is None) and (p is None or (abs(p[0] - q[0]) <= 5 and abs(p[1] - q[1]) <= 5))
    return all(near(span(line(a, column, n), column[1]), span(line(b, column, n), column[1])) for n in range(count))
def green(shot, y):
    return sum(1 for (r, g, b) in pixels(shot, 296, y, 238, 1) if g > 200 and r < 80 and b < 80)
# The conditions: three lines; the OR of the second draws the separator
# under it, the AND of the first none; the third carries the NOT prefix that
# its chooser's text (the bare name) lacks.
assert [sum(line(conditions, CONDITIONS, n)) > 20 for n in range(4)] == [True, True, True, False]
assert green(conditions, 412 + 2 * 13 - 1) > 150, "no OR separator under the second condition"
assert green(conditions, 412 + 13 - 1) < 10 and green(conditions, 412 + 3 * 13 - 1) < 10, "a separator where there is no OR"
listed = span(line(conditions, CONDITIONS, 2), CONDITIONS[1])
chosen = span(ink(conditions, 294, 499, 243, 13), 243)
assert listed and chosen and listed[0] == chosen[0] and listed[1] - chosen[1] > 15, ("no NOT prefix", listed, chosen)
# The effects: two lines with their delays at the right; then moved up, the
# second line comes first with its delay, and the conditions stay.
assert [sum(line(effects, NAME, n)) > 20 for n in range(3)] == [True, True, False]
assert all(sum(line(effects, DELAY, n)) > 10 for n in range(2)), "an effect line without its delay"
assert not same(effects, 0, effects, 1, DELAY), "the two delays read alike"
assert same(moved, 0, effects, 1, NAME) and same(moved, 0, effects, 1, DELAY), "the second effect did not move up"
assert same(moved, 1, effects, 0, NAME) and same(moved, 1, effects, 0, DELAY), "the first effect did not move down"
assert lines_as(moved, conditions, CONDITIONS, 4)
# Ford's condition deleted: five conditions listed where there were six; the
# trigger names the same conditions after the renumbering, and the food
# condition shows the values it was given.
assert row(game, 5) > 20 and row(deleted, 4) > 20 and row(deleted, 5) == 0, "the condition was not deleted"
assert spans_as(renumbered, moved, CONDITIONS, 4) and lines_as(renumbered, moved, EFFECTS, 3), "the trigger's lines changed"
editor = (294, 355, 718, 170)
assert alike(food_before, food, *editor), "the food condition changed"
assert alike(game_before, game, *editor), "the time condition changed"
# The usage form over the editor lists the trigger; its line jumps to it
# (the Triggers list with "Reward" chosen, its lines shown) and the form
# stays until OK.
def panel(shot, x, y):
    r, g, b = shot[2](x, y)
    return r > 150 and g > 150 and 100 < b <= r
assert panel(usage, 300, 60) and bright(usage, 310, 66, 300, 16) > 20, "no usage form naming the trigger"
assert panel(jumped, 300, 60) and selected(jumped, 1), "the usage line did not jump to the trigger"
assert lines_as(jumped, moved, EFFECTS, 3), "the trigger's effects are not shown after the jump"
assert not any(panel(closed, x, y) for x in range(260, 760, 20) for y in range(40, 320, 20)), "the usage form stayed"
# Deleted after the quick save: four triggers; the quick load brings "Reward"
# back with the wrappers, operators, NOT flag and delays the lists showed,
# and the conditions with their values.
assert row(moved, 4) > 20 and row(gone, 4) == 0, "the trigger was not deleted"
assert row(loaded, 4) > 20 and selected(loaded, 1), "the quick load did not bring the trigger back"
assert alike(loaded, moved, 370, 362, 200, 16), "the name box shows another trigger"
assert spans_as(loaded, moved, CONDITIONS, 4) and green(loaded, 412 + 2 * 13 - 1) > 150, "the conditions came back otherwise"
assert lines_as(loaded, moved, EFFECTS, 3), "the effects came back otherwise"
assert alike(food_after, food_before, *editor), "the food condition came back otherwise"
assert alike(game_after, game_before, *editor), "the time condition came back otherwise"
PY
echo "1 passed, 0 failed"
