#!/usr/bin/env bash
# The command panel in a running game, in a real window under a virtual X
# server: the sample scenario "Vale" (a town centre and a citizen on a 64 x
# 64 map) is started from the scenario list. A click selects the town
# centre; its build button is clicked twice and once with Shift, then
# right-clicked; the citizen key selects the citizen, whose build button and
# a click on free ground order a storehouse. The log shows the research
# orders (one, one, then five), the removal of one and the building order;
# the shots show the status box (the centre's name and hit-point bar, the
# citizen's attack icon and value), the count on the button before and
# after the removal, the
# placement mode's Cancel button with the storehouse's preview under the
# pointer, and the mode left and the site standing where the preview stood
# once it is ordered. The
# program ends with 0.
# Usage: orvane-command-panel-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
template="$2"
log=orvane-command-panel-test.log
script=$(mktemp)
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -f KD[0-9][0-9][0-9].bmp panel-cue-* "$script"
}
cleanup
trap cleanup EXIT
[ -f data/Scenarios/Vale.scn ] || { echo "the sample scenario Vale was not compiled"; exit 1; }
# The list shows the compiled scenarios sorted by name, a line every 18
# window pixels from y 86; other samples may come before "Vale".
row=$(ls data/Scenarios/*.scn | sed 's|.*/||; s|\.scn$||' | LC_ALL=C sort | grep -n -x -F Vale | cut -d: -f1)
[ -n "$row" ] || { echo "no Vale line in the scenario list"; exit 1; }
sed "s/VALE_ROW/$((86 + 18 * (row - 1)))/" "$template" >"$script"
rm -f "$log"
# cue <log text> <seconds> <file>: makes the file that long after the log
# first shows the text, for the input script's wait steps.
cue() {
  (python3 "$here/logcue.py" "$log" "$1" "${4:-1}"; sleep "$2"; : >"$3") &
}
cue "KDShowScenarioInformation: the scenario's information opens over its game" 0.5 panel-cue-brief
cue "KDUserInterface: the hosted game resumes" 0.5 panel-cue-resumed
# A click or key selects through the game's turns: the panel fills once the
# selection has come back, which a fast machine reaches in fewer passes.
cue "KDMSelectUnit from player" 0.5 panel-cue-centre 1
cue "KDMSelectUnit from player" 0.5 panel-cue-citizen 2
cue "KDMResearchTechnology: player 1 queues 5 of 1006" 0.5 panel-cue-five
cue "KDMRemoveTechnology: player 1 takes one 1006" 0.5 panel-cue-removed
cue "KDMBuildUnit: player 1 raises class 1120" 1.0 panel-cue-built
status=0
ORVANE_MESSAGE_LOG=1 timeout -k 20 240 ./orvane -inputscript "$script" >"$log" 2>&1 || status=$?
fail() { echo "$1"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
for i in 0 1 2 3 4 5; do [ -f "KD00$i.bmp" ] || fail "no KD00$i.bmp"; done
grep -q 'KDMStartLoading: the scenario "Vale.scn" loads on this machine' "$log" || fail "Vale was not started"
orders=$(grep -E '^KDM(ResearchTechnology|RemoveTechnology|BuildUnit):' "$log" | sed 's/ at unit [0-9]*$//; s/ off unit [0-9]*$//')
expected='KDMResearchTechnology: player 1 queues 1 of 1006
KDMResearchTechnology: player 1 queues 1 of 1006
KDMResearchTechnology: player 1 queues 5 of 1006
KDMRemoveTechnology: player 1 takes one 1006
KDMBuildUnit: player 1 raises class 1120 at tile'
[ "$(printf '%s\n' "$orders" | sed 's/ at tile .*/ at tile/')" = "$expected" ] || fail "the orders were not, in order: $expected"
grep -q "hot keys saved" "$log" || fail "the program did not end through its own shutdown"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the command panel"
from screenshots import load, letters, pixels, design_region
centre, queued, removed, citizen, placing, ordered = (load("KD%03d.bmp" % i) for i in range(6))
# The status box of the town centre: its name and the hit-point bar's green
# fill under the owner. It fights only with a deck unit, which it has none
# of: no attack slot.
assert letters(centre, 636, 150, 160, 12) > 10, "no name in the status box"
green = sum(1 for (r, g, b) in design_region(centre, 637, 175, 158, 10) if g > 200 and r < 80 and b < 80)
assert green > 40, ("no hit-point bar", green)
def attack_icon(shot):
    return sum(1 for (r, g, b) in design_region(shot, 636, 196, 16, 12) if r > 180 and g < 80 and b < 80)
assert attack_icon(centre) <= 2, ("an attack without a deck unit", attack_icon(centre))
assert letters(centre, 654, 196, 34, 12) == 0, "an attack value without a deck unit"
# The count on the build button (design 636,262, 22 x 22): small light
# figures on its dark back, none before the orders, a number after them and
# another after the removal.
def figure(shot):
    # window pixels of the button's top left, where the figures stand
    return [min(c) > 120 for c in pixels(shot, 816, 337, 24, 14)]
assert sum(figure(centre)) == 0, "a count before any order"
assert sum(figure(queued)) > 5, "no count after the orders"
assert sum(figure(removed)) > 5, "no count after the removal"
assert figure(queued) != figure(removed), "the count did not change with the removal"
# The citizen's status box, then the placement mode's Cancel button (design
# 6,580), gone again once the site is ordered.
def name(shot):
    return [min(c) > 120 for c in pixels(shot, 814, 192, 205, 15)]
assert sum(name(citizen)) > 10 and name(citizen) != name(centre), "no citizen in the status box"
# The citizen's attack: the icon (red from the icon atlas) and its value.
assert attack_icon(citizen) > 2, ("no attack icon", attack_icon(citizen))
assert letters(citizen, 654, 196, 34, 12) > 0, "no attack value"
# Cancel's label in window pixels (design 6,580, 70 x 16).
def cancel(shot):
    return sum(min(c) > 120 for c in pixels(shot, 8, 742, 90, 20))
assert cancel(citizen) == 0, ("Cancel before the build button", cancel(citizen))
assert cancel(placing) > 10, ("the build button did not enter placement", cancel(placing))
assert cancel(ordered) == 0, ("placement did not end with the order", cancel(ordered))
# The storehouse's preview stands at the pointer (window 450,300) while
# placing, on the ground its site takes once ordered (the same view in all
# three shots). A new site stands sunk by its missing hit points, so only
# its top and its ground marks show at first: far fewer pixels than the whole
# preview, far more than the untouched ground before the order.
def changed(a, b, left, top, width, height):
    return sum(1 for p, q in zip(pixels(a, left, top, width, height), pixels(b, left, top, width, height))
               if max(abs(p[i] - q[i]) for i in range(3)) > 25)
site = (392, 240, 40, 70)
assert changed(citizen, placing, *site) > 800, ("no preview under the pointer", changed(citizen, placing, *site))
assert changed(citizen, ordered, *site) < 800, ("the preview stayed after the order", changed(citizen, ordered, *site))
assert changed(citizen, ordered, *site) > 200, ("no site after the order", changed(citizen, ordered, *site))
# Nothing stands half a tile beside it, where the preview of this footprint
# used to be drawn.
beside = (440, 235, 40, 80)
assert changed(citizen, placing, *beside) < 100, ("the preview stands beside its site", changed(citizen, placing, *beside))
PY
echo "1 passed, 0 failed"
