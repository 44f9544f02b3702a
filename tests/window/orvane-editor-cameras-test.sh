#!/usr/bin/env bash
# The scenario editor's camera tools in a real window under a virtual X
# server. The editor reads the sample scenario Wold (a 64 x 64 map) through
# its Load; on the Triggers tab's camera editor a new path is made, the
# player-2 soldier picked on the map, a ring of four steps generated around
# it and the path played: the shots during play show the soldier held in
# the same place while the ground turns round it, and a second press of
# Play stops it. Ctrl+S writes the script alone and its report,
# which matches the expected text. The scenario's texts are exported to
# "Wold.lcl"; the test renames the scenario in that file, and the import
# shows the new name in the Instructions tab's name box. The program ends
# with 0.
# Usage: orvane-editor-cameras-test.sh <folder of orvane> <input script> <expected report>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
template="$2"
expected="$3"
log=orvane-editor-cameras-test.log
script=cameras-editor.script
texts=data/Scenarios/Wold.lcl
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -f KD[0-9][0-9][0-9].bmp cameras-cue-* "$script" "$texts" ScenarioTriggers.scn ScenarioTriggers.txt
}
cleanup
trap cleanup EXIT
rm -f "$log"
fail() { echo "$1"; cat "$log"; exit 1; }
[ -f data/Scenarios/Wold.scn ] || { echo "the sample scenario Wold was not compiled"; exit 1; }
# The load screen lists the folder's scenarios sorted by name, 18 pixels a
# line from window y 84; other samples may sort before Wold.
row=$(ls data/Scenarios/*.scn | sed 's|.*/||; s|\.scn$||' | LC_ALL=C sort | grep -n -x -F Wold | cut -d: -f1)
sed "s/WOLD_Y/$((84 + 18 * (row - 1)))/" "$template" >"$script"
# cue <log text> <seconds> <file>: makes the file that long after the log
# first shows the text, for the input script's wait steps.
cue() {
  (python3 "$here/logcue.py" "$log" "$1"; sleep "$2"; : >"$3") &
}
cue 'the editor loads "Wold.scn"' 0 cameras-cue-loaded
# Three shots during the path's thirty seconds, each two seconds after the
# one before was written (a shot may take seconds on a busy machine), then
# the stop.
cue "KDSEAPlayCameraPath: the path" 1 cameras-cue-play-1
for i in 1 2 3; do
  (python3 "$here/logcue.py" --exists "$(printf KD%03d.bmp "$i")"; sleep 2; : >"cameras-cue-play-$((i + 1))") &
done
# Once the export is told, the scenario's name is changed in the file.
(python3 "$here/logcue.py" "$log" "waits for cameras-cue-edited"
 sed -i 's/^{5_ScenarioName:Wold of Watchers}$/{5_ScenarioName:Wold of the Far Watchers}/' "$texts"
 : >cameras-cue-edited) &
status=0
timeout -k 20 180 ./orvane -scenarioeditor -inputscript "$script" >"$log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "orvane ended with $status"
grep -q 'the editor loads "Wold.scn" (loaded)' "$log" || fail "the editor's Load did not read Wold"
grep -q 'KDSETSCamera: a ring of 5 cameras around unit' "$log" || fail "no ring of five cameras was generated"
grep -q 'KDSEAPlayCameraPath: the path "<Camera path1>" plays 5 cameras in 30.00 s' "$log" ||
  fail "the path did not play its five cameras in the typed time"
grep -q 'KDSEAPlayCameraPath: the path stops before its end' "$log" || fail "the second press did not stop the play"
[ -s ScenarioTriggers.scn ] || fail "Ctrl+S wrote no script"
[ -f ScenarioTriggers.txt ] || fail "Ctrl+S wrote no report"
diff "$expected" ScenarioTriggers.txt || fail "the report is not the expected text"
grep -q -x -F "{5_ScenarioName:Wold of the Far Watchers}" "$texts" || fail "the exported file held no scenario name to edit"
for i in $(seq 0 5); do [ -f "$(printf KD%03d.bmp "$i")" ] || fail "no shot $i"; done
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the shots do not show the ring, its play and the imported name"
from screenshots import ink, load, pixels, text
generated, play1, play2, play3, exported, imported = [load("KD%03d.bmp" % i) for i in range(6)]
# The camera lists: the scenario's cameras and the path's, five lines each
# 16 pixels apart from y 410, and no sixth.
def line(shot, left, width, n):
    return sum(text(shot, left, 410 + 16 * n, width, 14))
for left, width in ((289, 118), (461, 138)):
    lines = [line(generated, left, width, n) for n in range(6)]
    assert all(n > 20 for n in lines[:5]) and lines[5] == 0, ("not five cameras listed", left, lines)
# The view above the tab's panel, every fourth point each way.
view = (0, 0, 1024, 350)
step = 4
def navy(shot):
    # Player 2's soldier is drawn dark blue, the ground green.
    points = [(x, y) for y in range(view[1], view[3], step) for x in range(view[0], view[2], step)
              if max(shot[2](x, y)) < 90 and shot[2](x, y)[2] > shot[2](x, y)[0] + 15
              and shot[2](x, y)[2] > shot[2](x, y)[1] + 15]
    assert len(points) > 8, "the soldier does not show"
    return sum(x for x, _ in points) / len(points), sum(y for _, y in points) / len(points)
def changes(a, b):
    return sum(1 for y in range(view[1], view[3], step) for x in range(view[0], view[2], step)
               if sum(abs(p - q) for p, q in zip(a[2](x, y), b[2](x, y))) > 20)
# Every camera of the ring looks at the soldier: during play it stands
# where it stood, in the middle of the view's width, while the ground
# around it turns.
held = [navy(shot) for shot in (play1, play2, play3)]
assert all(abs(x - 512) < 40 for x, _ in held), held
assert max(y for _, y in held) - min(y for _, y in held) < 20, held
assert changes(play1, play2) > 1200 and changes(play2, play3) > 1200, (changes(play1, play2), changes(play2, play3))
# The scenario name box (design 40, 52) before and after the import.
name = (51, 66, 640, 26)
before, after = sum(ink(exported, *name)), sum(ink(imported, *name))
assert before > 100 and after > before + 50, ("the imported name does not show", before, after)
PY
echo "1 passed, 0 failed"
