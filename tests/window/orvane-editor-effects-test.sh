#!/usr/bin/env bash
# Effects made in the scenario editor and then played, in a real window
# under a virtual X server. The editor, opened by the command line, reads
# the sample Quay through its Load; on the Triggers tab it makes an object
# effect killing the object "Smugglers", a player effect giving player 1
# 500 gold and an objective effect, adds two objectives in the objective
# forms and renames and moves the one the effect names, steps a scratch
# effect through the other categories, builds a trigger of the three
# effects, saves the scenario as "Quay effects" and loads it again. The
# shots show each category's panel, the objective forms' list, the trigger
# and the objective effect as they were before the save. The saved
# scenario is then played from the scenario list: its log shows player 1's
# gold rise by 500, the object's unit die and the objective listed for
# player 1; the game's objectives list shows it, the objectives key (Alt +
# U) hides the list and shows it again. Each program ends with 0.
# Usage: orvane-editor-effects-test.sh <folder of orvane> <editor script> <play script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
edit_script="$2"
play_script="$3"
log=orvane-editor-effects-test.log
saved="data/Scenarios/Quay effects.scn"
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -f KD[0-9][0-9][0-9].bmp effects-cue-* effects-*.script "$saved"
}
cleanup
trap cleanup EXIT
fail() { echo "$1"; cat "$log"; exit 1; }
[ -f data/Scenarios/Quay.scn ] || { echo "the sample scenario was not compiled"; exit 1; }
# The lists show the folder's scenarios sorted by name, 18 pixels a line
# from window y 84; the saved one sorts among them once it is written.
row() { { ls data/Scenarios/*.scn | sed 's|.*/||; s|\.scn$||'; echo "$2"; } | LC_ALL=C sort -u | grep -n -x -F "$1" | cut -d: -f1; }
y() { echo $((84 + 18 * ($(row "$1" "Quay effects") - 1))); }

# The editing half.
sed "s/QUAY_Y/$(y Quay)/; s/EFFECTS_Y/$(y 'Quay effects')/" "$edit_script" >effects-editor.script
status=0
timeout -k 20 180 ./orvane -scenarioeditor -inputscript effects-editor.script >"$log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the editor ended with $status"
grep -q 'the editor loads "Quay.scn" (loaded)' "$log" || fail "the editor's Load did not read Quay"
grep -q "could not be saved" "$log" && fail "a save failed"
[ -f "$saved" ] || fail "the editor wrote no \"$saved\""
grep -q 'the editor loads "Quay effects.scn" (loaded)' "$log" || fail "the editor did not load the saved scenario again"
for i in $(seq 0 15); do [ -f "$(printf KD%03d.bmp "$i")" ] || fail "no editor shot $i"; done
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the editor's shots do not show the effects"
from screenshots import alike, ink, load, pixels, text
shots = [load("KD%03d.bmp" % i) for i in range(16)]
(loaded, kill, gold, named, one, two, second, moved, closed, trigger, media, game, computer, built, reloaded,
 objective) = shots
assert shots[0][:2] == (1024, 768), shots[0][:2]
def bright(shot, left, top, width, height):
    return sum(text(shot, left, top, width, height))
def row(shot, line):
    # The component list's lines, 17 pixels apart from y 413.
    return bright(shot, 6, 413 + 17 * line, 240, 16)
# Each category shows a panel of its own under its own title.
panels = (kill, gold, trigger, media, game, computer)
for i, a in enumerate(panels):
    assert bright(a, 290, 412, 300, 100) > 100, ("an empty effect panel", i)
    for b in panels[i + 1:]:
        assert not alike(a, b, 290, 412, 500, 140), ("two categories show one panel", i)
# The gold effect's values: the resource, the operation and the amount.
assert bright(gold, 371, 467, 220, 24) > 20 and bright(gold, 610, 467, 200, 24) > 20, "no resource or operation"
assert bright(gold, 371, 493, 190, 22) > 10, "no amount"
# The objective forms: the typed name; one line, then two; the renamed
# objective moved to the top, the first one below it. Objectives of state
# 1 are listed in green, 16 pixels a line from y 198.
def green(shot, line):
    return [g > 150 and g > b + 60 for (r, g, b) in pixels(shot, 307, 198 + 16 * line, 290, 16)]
def same(a, b):
    return sum(x != y for x, y in zip(a, b)) <= 2 + 0.2 * max(sum(a), sum(b))
assert sum(ink(named, 282, 236, 460, 24)) > 50, "the change form shows no typed name"
assert sum(green(one, 0)) > 50 and sum(green(one, 1)) == 0, "not one objective"
assert sum(green(two, 1)) > 50 and sum(green(two, 2)) == 0, "not two objectives"
assert sum(green(moved, 0)) > 50 and not same(green(moved, 0), green(two, 1)), "the edited objective was not renamed"
assert same(green(moved, 1), green(two, 0)), "the first objective did not move down"
# The effect named the second objective before the edit, and the renamed
# one after it; the name came back with the saved scenario.
combo = (371, 466, 310, 20)
assert bright(second, *combo) > 20 and bright(closed, *combo) > 20, "the objective combo is empty"
assert not alike(second, closed, *combo), "the effect's objective did not follow the rename"
assert alike(objective, closed, *combo), "the reloaded effect names another objective"
# The trigger: three effect lines and no fourth, the same after the load.
effects = [bright(built, 563, 412 + 13 * i, 240, 13) for i in range(4)]
assert effects[0] > 20 and effects[1] > 20 and effects[2] > 20 and effects[3] == 0, effects
def spans(shot):
    # Each effect line's first and last lettered column: the same names span
    # the same columns whichever line is selected (white on blue, else yellow).
    out = []
    for i in range(3):
        mask = text(shot, 563, 412 + 13 * i, 200, 13)
        columns = [x for x in range(200) if any(mask[y * 200 + x] for y in range(13))]
        out.append((columns[0], columns[-1]) if columns else None)
    return out
near = all(a is not None and b is not None and abs(a[0] - b[0]) <= 2 and abs(a[1] - b[1]) <= 2
           for a, b in zip(spans(reloaded), spans(built)))
assert row(reloaded, 2) > 20 and near, ("the trigger came back otherwise", spans(reloaded), spans(built))
PY
rm -f KD[0-9][0-9][0-9].bmp

# The playing half: the saved scenario from the scenario list.
# cue <text> <times> <seconds> <file>: the file appears the given seconds
# after the log has shown the text the given number of times.
cue() {
  (python3 "$here/logcue.py" "$log" "$1" "$2"; sleep "$3"; : >"$4") &
}
rm -f "$log"
sed "s/SCENARIO_Y/$(y 'Quay effects')/" "$play_script" >effects-play.script
cue "KDShowScenarioInformation: the scenario's information opens over its game" 1 0.5 effects-cue-brief
cue "KDUIFMainGame: the objectives list is shown (1)" 1 0.5 effects-cue-shot
cue "KDUIFMainGame: the objectives list is hidden" 1 0.5 effects-cue-hidden
cue "KDUIFMainGame: the objectives list is shown (1)" 2 0.5 effects-cue-again
status=0
timeout -k 20 180 ./orvane -inputscript effects-play.script >"$log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the game ended with $status"
for i in 0 1 2; do [ -f "$(printf KD%03d.bmp "$i")" ] || fail "no game shot $i"; done
grep -q "hot keys saved" "$log" || fail "the program did not end through its own shutdown"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the objectives list does not show the objective"
from screenshots import load, pixels, text
listed, hidden, again = (load("KD%03d.bmp" % i) for i in range(3))
# The game form's objectives list (design rectangle 600 180 160 120) in
# the 1024 x 768 window: its heading on the first 12-pixel line, then the
# objective after its picture. An objective the player has not read yet
# is written in light blue, which neither the ground nor the sky is.
left, top, width = 768, 230, 205
def spans(mask, columns):
    found = [x for x in range(columns) if any(mask[y * columns + x] for y in range(len(mask) // columns))]
    return (found[0], found[-1]) if found else None
def heading(shot):
    return spans(text(shot, left, top, width, 12), width)
def blue(shot, line):
    mask = [b > 120 and b > r + 80 and b > g + 40
            for (r, g, b) in pixels(shot, left + 14, top + 12 * line, width - 14, 12)]
    return spans(mask, width - 14)
for name, shot in (("shown", listed), ("shown again", again)):
    title, objective = heading(shot), blue(shot, 1)
    assert title is not None and objective is not None, (name, "no heading or no objective", title, objective)
    assert blue(shot, 0) is None and blue(shot, 2) is None, (name, "more than one objective listed")
    # "Catch them" is as long as the heading "Objectives"; the other
    # objective's name, "Watch the quay", would be half as long again.
    ratio = (objective[1] - objective[0]) / float(title[1] - title[0])
    assert 0.8 <= ratio <= 1.25, (name, "the objective listed is not the renamed one", ratio)
# The objectives key hid the whole list, heading and all.
assert heading(hidden) is None and all(blue(hidden, line) is None for line in range(10)), "the key did not hide the list"
PY
# Player 1's gold (resource kind 5) rises by the 500 typed; the object's
# one unit dies; the renamed objective, now objective 0, is listed.
grep -q "KDScenarioManager: player 1's resource 5 goes from \([0-9]*\) to " "$log" || fail "no resource change"
grep "KDScenarioManager: player 1's resource 5 goes from" "$log" | head -1 |
  awk '{ if ($NF != $(NF - 2) + 500) exit 1 }' || fail "player 1's gold did not rise by 500"
[ "$(grep -c 'KDScenarioManager: unit [0-9]* of object "Smugglers" dies' "$log")" -eq 1 ] || fail "the object's unit did not die"
grep -q "KDScenarioManager: player 1's objectives list objective 0 \"Catch them\"" "$log" || fail "the objective is not listed"
echo "1 passed, 0 failed"
