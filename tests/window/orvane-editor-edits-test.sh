#!/usr/bin/env bash
# Scenario editing in a real window under a virtual X server, then the
# edited scenario played. The editor, opened by the command line, reads the
# sample scenario Quay through its Load; on the Triggers tab a trigger is
# added, an effect and an object copied, an effect moved up and the effects
# sorted, the unused area, the only condition of the trigger "Caught" and
# the camera path deleted, and the scenario saved as "Quay edited". Both
# scenarios are then played from the scenario list. Their script logs match
# name for name and millisecond for millisecond, except that "Caught",
# whose condition became the built-in one that always holds, fires at the
# first pass, and the deleted path's camera flight is gone. The shot of
# the edited game shows the message of "Caught", which the plain game never
# shows. Each program ends with 0.
# Usage: orvane-editor-edits-test.sh <folder of orvane> <editor script> <play script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
edit_script="$2"
play_script="$3"
log=orvane-editor-edits-test.log
edited="data/Scenarios/Quay edited.scn"
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -f KD[0-9][0-9][0-9].bmp edits-cue-* edits-*.script edits-plain.bmp edits-effects-* "$edited"
}
cleanup
trap cleanup EXIT
fail() { echo "$1"; cat "$log"; exit 1; }
[ -f data/Scenarios/Quay.scn ] || { echo "the sample scenario was not compiled"; exit 1; }
# The lists show the folder's scenarios sorted by name, 18 pixels a line
# from window y 84; other samples may sort before Quay.
row() { ls data/Scenarios/*.scn | sed 's|.*/||; s|\.scn$||' | LC_ALL=C sort | grep -n -x -F "$1" | cut -d: -f1; }
y() { echo $((84 + 18 * ($(row "$1") - 1))); }
# cue <log text> <seconds> <file>: makes the file that long after the log
# first shows the text, for the input script's wait steps.
cue() {
  (python3 "$here/logcue.py" "$log" "$1"; sleep "$2"; : >"$3") &
}
effect() { printf 'KDScenarioManager: effect %s "%s" runs' "$1" "$2"; }

# The editing half.
sed "s/QUAY_Y/$(y Quay)/" "$edit_script" >edits-editor.script
status=0
timeout -k 20 180 ./orvane -scenarioeditor -inputscript edits-editor.script >"$log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the editor ended with $status"
grep -q 'the editor loads "Quay.scn" (loaded)' "$log" || fail "the editor's Load did not read Quay"
grep -q "could not be saved" "$log" && fail "a save failed"
[ -f "$edited" ] || fail "the editor wrote no \"$edited\""
shots=12
for i in $(seq 0 $((shots - 1))); do [ -f "$(printf KD%03d.bmp "$i")" ] || fail "no editor shot $i"; done
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the editor's shots do not show the edits"
from screenshots import alike, load, text
shots = [load("KD%03d.bmp" % i) for i in range(12)]
(loaded, trigger_added, moved, sorted_, object_copied, area_deleted, condition_deleted, question, path_deleted,
 caught, save_screen, saved) = shots
def row(shot, line):
    # The component list's lines, 17 pixels apart from y 413.
    return sum(text(shot, 6, 413 + 17 * line, 240, 16))
# Quay's two triggers, then a third after "Caught".
assert row(trigger_added, 1) > 20, "Quay's triggers are not listed"
assert row(trigger_added, 2) > 20 and row(trigger_added, 3) == 0, "no trigger was added"
# Three effects and the copy; the move and the sort reorder the lines.
assert row(moved, 3) > 20 and row(moved, 4) == 0, "the effect was not copied"
assert not alike(moved, sorted_, 6, 413, 240, 68), "the sort changed no line"
assert row(object_copied, 1) > 20 and row(object_copied, 2) == 0, "the object was not copied"
assert row(area_deleted, 0) > 20 and row(area_deleted, 1) == 0, "the unused area is still listed"
assert row(condition_deleted, 0) == 0, "the condition is still listed"
assert not alike(question, condition_deleted, 300, 330, 424, 160), "no question before the path went"
assert row(path_deleted, 0) == 0, "the camera path is still listed"
# "Caught" now holds the built-in condition that always holds, and still
# calls its own effect: the trigger editor's lists show both.
assert sum(text(caught, 294, 412, 240, 16)) > 20 and sum(text(caught, 563, 412, 240, 16)) > 20, "Caught lost its lines"
PY
rm -f KD[0-9][0-9][0-9].bmp

# The playing half: one game of each scenario.
play() {
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -f KD[0-9][0-9][0-9].bmp edits-cue-* "$log"
  sed "s/SCENARIO_Y/$(y "$1")/" "$play_script" >edits-play.script
  cue "KDShowScenarioInformation: the scenario's information opens over its game" 0.5 edits-cue-brief
  cue "$2" 0.5 edits-cue-shot
  cue '"Patrol" runs on tick' 0.3 edits-cue-end
  status=0
  timeout -k 20 180 ./orvane -inputscript edits-play.script >"$log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "$1: orvane ended with $status"
  [ -f KD000.bmp ] || fail "$1: no shot"
  grep -q "hot keys saved" "$log" || fail "$1: the program did not end through its own shutdown"
  # Each effect by name and scenario time; the indices differ after edits.
  grep -F 'KDScenarioManager: effect ' "$log" | sed 's/.*effect -\{0,1\}[0-9]* \(".*"\) runs on tick [0-9]* at \([0-9]*\) ms.*/\2 \1/' >"edits-effects-$3"
}
play Quay 'KDScenarioManager: effect 1 "Welcome" runs' plain
mv KD000.bmp edits-plain.bmp
play "Quay edited" '"Caught" runs on tick' edited
# The plain game: the two messages and the flight between them (the path's
# own effect, named by its path and time); "Caught" waits for the
# smugglers' defeat, which never comes.
[ "$(cut -d' ' -f2- edits-effects-plain)" = "$(printf '"Welcome"\n"sweep<2.00>"\n"Patrol"')" ] ||
  { cat edits-effects-plain; fail "the plain game ran other effects"; }
grep -q '"Caught"' edits-effects-plain && fail "the plain game's Caught fired"
# The edited game: the same without the flight, and "Caught" at the first
# pass, at the start, before any of the start trigger's delayed effects.
grep -v -F '"sweep<' edits-effects-plain >edits-effects-expected
caught=$(grep -F '"Caught"' edits-effects-edited | cut -d' ' -f1)
[ "$caught" = 0 ] || { cat edits-effects-edited; fail "Caught did not fire at the first pass"; }
# The built-in effect that does nothing runs where an entry now names it:
# the added trigger's (at the first pass) and the start trigger's in place
# of the deleted path's flight. Neither shows a message.
grep -v -F -e '"Caught"' -e '"<No effect>"' edits-effects-edited | cmp -s - edits-effects-expected ||
  { diff edits-effects-expected edits-effects-edited; fail "the edited game's script ran otherwise"; }
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the shot does not show Caught's message"
from screenshots import alike, ink, load
plain, edited = load("edits-plain.bmp"), load("KD000.bmp")
# Messages show one line each on the message lines at the top left.
lines = (8, 38, 640, 136)
assert sum(ink(edited, *lines)) > 50, "no message shows"
assert not alike(plain, edited, *lines), "the edited game shows the plain game's messages"
PY
echo "1 passed, 0 failed"
