#!/usr/bin/env bash
# A campaign from its making to its second scenario, in a real window: the
# campaign editor (reached from the editors menu) saves a campaign of two
# sample scenarios under a typed name and author; Single Player, Custom
# Campaign and OK list its first scenario in front of the campaign menu
# scene (a watchtower, a soldier and trees); Start plays it, and its victory
# holds at once and the next scenario is offered (Cancel stays); the game left through the options menu shows the summary,
# Summary tab, then its Military tab; Exit returns to the campaign's scenarios, now two
# lines, the first marked completed. The sample campaign, chosen next, shows
# its map picture behind its scenarios. The program ends with 0; the
# package and the progress the run wrote are removed afterwards.
# Usage: orvane-campaign-run-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
log=orvane-campaign-run-test.log
package="data/Campaigns/Kald Road.kda"
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -f KD[0-9][0-9][0-9].bmp "$package" Users/default/"Kald Road"*.kda campaign-cue-*
}
cleanup
trap cleanup EXIT
for name in Kald Kell; do
  [ -f "data/Scenarios/$name.scn" ] || { echo "the sample scenario $name was not compiled"; exit 1; }
done
rm -f "$log"
# cue <log text> <seconds> <file>: makes the file that long after the log
# first shows the text, for the input script's wait steps.
cue() {
  (python3 "$here/logcue.py" "$log" "$1"; sleep "$2"; : >"$3") &
}
cue "KDShowScenarioInformation: the scenario's information opens over its game" 0.5 campaign-cue-brief
cue 'KDScenarioManager: effect 1 "Won" runs' 1.0 campaign-cue-won
status=0
timeout -k 20 180 ./orvane -inputscript "$script" >"$log" 2>&1 || status=$?
fail() { echo "$1"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
for shot in KD000.bmp KD001.bmp KD002.bmp KD003.bmp KD004.bmp KD005.bmp KD006.bmp; do [ -f "$shot" ] || fail "no $shot"; done
[ -f "$package" ] || fail "the campaign editor wrote no package"
ls Users/default/"Kald Road"*.kda >/dev/null 2>&1 || fail "the won scenario was not recorded in the progress"
line() { grep -n -m1 -F "$1" "$log" | cut -d: -f1; }
loading=$(line "KDMStartLoading: the scenario \"kdn1ve1s_Kald.scn\" loads on this machine")
begun=$(line "KDUserInterface: the game begins")
[ -n "$loading" ] || fail "Start did not load the campaign's first scenario from its package"
[ -n "$begun" ] && [ "$loading" -lt "$begun" ] || fail "the campaign's game did not begin"
grep -q "hot keys saved" "$log" || fail "the program did not end through its own shutdown"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the campaign's run"
from screenshots import load, at, near, letters
editor, first, game, summary, military, after, sample = (load("KD%03d.bmp" % i) for i in range(7))
# The editor's campaign list: two scenarios, no third.
assert letters(editor, 560, 311, 150, 11) > 10, "no first scenario in the campaign"
assert letters(editor, 560, 325, 150, 11) > 10, "no second scenario in the campaign"
assert letters(editor, 560, 339, 150, 11) == 0, "a third scenario in the campaign"
# Form 33 before the game: one line, with no suffix after the title.
lines = 80
assert letters(first, 40, lines + 1, 90, 11) > 10, "no first scenario on the campaign's form"
assert letters(first, 110, lines + 1, 60, 11) == 0, "the first scenario is marked before it was played"
assert letters(first, 40, lines + 15, 150, 11) == 0, "a second line before the first scenario was won"
# The campaign's menu scene behind the form: its dusk sky at the form's
# edge, the watchtower between the difficulty and Start, and the trees
# under the list.
dusk = (52, 38, 66)
assert near(at(first, 20, 200), dusk), ("no menu scene behind the scenarios", at(first, 20, 200))
def scene_points(shot, left, top, width, height, test):
    return sum(1 for y in range(top, top + height, 2) for x in range(left, left + width, 2) if test(at(shot, x, y)))
tower = scene_points(first, 440, 440, 56, 80, lambda c: not near(c, dusk) and c[0] > c[2])
assert tower > 500, ("no watchtower in the scene", tower)
trees = scene_points(first, 230, 462, 90, 66, lambda c: c[1] > c[0] + 10 and c[1] > c[2] + 10)
assert trees > 100, ("no trees in the scene", trees)
# The won game asks whether to go on to the campaign's next scenario: the
# question over the game, and its two buttons.
assert letters(game, 240, 222, 300, 12) > 10, "no next-scenario question over the won game"
assert letters(game, 240, 350, 120, 16) > 10, "no answer buttons under the question"
# The summary form behind both tabs: its own back and its panel.
back, panel = (20, 26, 44), (30, 38, 62)
for shot, name in ((summary, "summary"), (military, "military")):
    assert near(at(shot, 100, 540), back), (name, at(shot, 100, 540))
    assert near(at(shot, 400, 480), panel), (name, at(shot, 400, 480))
# The ticked tab: Summary first, then Military.
tabs = {"summary": 20, "military": 212}
for shot, name in ((summary, "summary"), (military, "military")):
    for tab, x in tabs.items():
        ticked = letters(shot, x, 50, 17, 17) > 10
        assert ticked == (tab == name), (name, tab, "ticked" if ticked else "not ticked")
# Form 33 again: the first line now carries the suffix, and a second line.
assert letters(after, 110, lines + 1, 60, 11) > 10, "the won scenario is not marked completed"
assert letters(after, 40, lines + 15, 90, 11) > 10, "no second line after the first scenario was won"
# The sample campaign's map: parchment where the scenarios form shows its
# scene, and the river beside the list.
parchment = (214, 196, 150)
assert near(at(after, 20, 200), dusk), ("the scenarios form's scene", at(after, 20, 200))
assert near(at(sample, 20, 200), parchment), ("no campaign map", at(sample, 20, 200))
assert any(near(at(sample, x, 20), (70, 140, 190)) for x in range(120, 200, 2)), "no river on the campaign map"
PY
echo "1 passed, 0 failed"
