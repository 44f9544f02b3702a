#!/usr/bin/env bash
# The sample cinematic in a real window under a virtual X server: a single-
# player game of the compiled sample scenario "Horn", started from the
# scenario list as a person starts it. Its start trigger begins the
# cinematic, two dialog lines show one after the other as the game screen
# ends each, and the end-cinematic effect, waiting for the lines, ends it.
# The log shows these in order, the view moving to the first line's
# speaker, and three soldiers beginning their salute to its sound; the shots show the game screen's panels gone while the camera
# flies and the lines show, the view moving from the flight to the lines, a line's
# text, and the panels back after the end; the program ends with 0. An
# effect due 1.5 s into the game and a trigger held 2 s from before the
# cinematic run as long after its end as they were due after its start. A
# second run presses Escape during the flight: the cinematic ends early and
# those two run sooner, shifted by its shorter time. The shots and the key
# wait for cue files made as the log shows the
# cinematic's moments, so a slow or busy machine takes them at the same
# moments: the flight's in game time, marked by three effects of no kind.
# Usage: orvane-cinematic-test.sh <folder of orvane> <input script> <Escape script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
escape="$3"
log=orvane-cinematic-test.log
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -f KD[0-9][0-9][0-9].bmp cinematic-cue-*
}
trap cleanup EXIT
fail() { echo "$1"; cat "$log"; exit 1; }
# cue <log text> <seconds> <file> [<count>]: makes the file that long after
# the log shows the text (the count-th time, the first by default), for the
# input script's wait steps.
cue() {
  (python3 "$here/logcue.py" "$log" "$1" "${4:-1}"; sleep "$2"; : >"$3") &
}
# play <script> <cues>: one run of the program with its cues.
play() {
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -f KD[0-9][0-9][0-9].bmp cinematic-cue-* "$log"
  "$2"
  status=0
  timeout -k 20 180 ./orvane -inputscript "$1" >"$log" 2>&1 || status=$?
}
# The flight's shots follow the game's clock, not the wall's: a machine that
# starts its game behind the turns already sent runs it at twice the pace
# until it has caught up, and a shot then takes a while to draw. The camera
# flies on its own clock, which goes on while the game waits for a turn, so
# a shot marked in game time may find it anywhere on its course or already
# at its end; the view's moves are told from the flight's shots against the
# line's. The line's shot waits for the second line, which shows once the
# game screen is done with the first, by then done with the flight's shots
# as well.
run_cues() {
  cue 'KDScenarioManager: the effect "flight at 0.4 s" runs' 0 cinematic-cue-fly-1
  cue 'KDScenarioManager: the effect "flight at 1.0 s" runs' 0 cinematic-cue-fly-2
  cue 'KDScenarioManager: the effect "flight at 1.6 s" runs' 0 cinematic-cue-fly-3
  cue "KDScenarioManager: a dialog line shows" 0.5 cinematic-cue-line 2
  cue "KDScenarioManager: the cinematic ends after" 2.5 cinematic-cue-end
  cue 'KDScenarioManager: the effect "held 2 s" runs' 0.2 cinematic-cue-held
}
escape_cues() {
  cue "KDScenarioManager: the cinematic begins" 1 cinematic-cue-escape
  cue "KDScenarioManager: the cinematic ends after" 0.5 cinematic-cue-end
  cue 'KDScenarioManager: the effect "held 2 s" runs' 0.2 cinematic-cue-held
}
play "$script" run_cues
[ "$status" -eq 0 ] || fail "orvane ended with $status"
for i in $(seq 0 4); do shot=$(printf "KD%03d.bmp" "$i"); [ -f "$shot" ] || fail "no $shot"; done
line() { grep -n -m1 -F "$1" "$log" | cut -d: -f1; }
# number <text before a number>: the number the log first shows after it.
number() { grep -m1 -o "$1 [0-9]*" "$log" | grep -o "[0-9]*$" || true; }
# shifted <run>: the cinematic's time from the log, and the two timers that
# began before it run as long after its end as they were due after its
# start: the effect due at 1500 ms at once, the trigger held 2 s at the
# first pass (every 500 ms) once its time is up.
shifted() {
  began=$(number "the cinematic begins at")
  spent=$(number "the cinematic ends after")
  due=$(number 'the effect "due at 1500" runs at')
  held=$(number 'the effect "held 2 s" runs at')
  [ -n "$began" ] && [ -n "$spent" ] || fail "$1: the log does not time the cinematic"
  [ -n "$due" ] && [ -n "$held" ] || fail "$1: the timers begun before the cinematic did not run after it"
  [ "$due" -ge $((1500 + spent - 1)) ] && [ "$due" -le $((1500 + spent + 26)) ] ||
    fail "$1: the effect due at 1500 ms ran at $due ms after a cinematic of $spent ms"
  [ "$held" -ge $((2025 + spent - 1)) ] && [ "$held" -le $((3025 + spent + 26)) ] &&
    [ "$held" -gt $((began + spent + 1000)) ] ||
    fail "$1: the trigger held 2 s fired at $held ms after a cinematic of $spent ms from $began ms"
}
begun=$(line "KDUserInterface: the game begins")
started=$(line "KDScenarioManager: the cinematic begins")
spoken=$(line "KDScenarioManager: a dialog line shows")
ended=$(line "KDScenarioManager: the cinematic ends after")
[ -n "$begun" ] || fail "the game did not begin"
[ -n "$started" ] || fail "the cinematic did not begin"
[ -n "$spoken" ] || fail "no dialog line showed"
[ -n "$ended" ] || fail "the cinematic did not end"
[ "$begun" -lt "$started" ] && [ "$started" -lt "$spoken" ] && [ "$spoken" -lt "$ended" ] ||
  fail "the game, the cinematic, its lines and its end came out of order"
[ "$(grep -c -F "KDScenarioManager: a dialog line shows" "$log")" -eq 2 ] || fail "not two dialog lines"
# The camera flies its three points from the cinematic's start and reaches
# the last before the lines: its clock runs at least as fast as the game's.
flown=$(line "KDCameraControl: a camera path of 3 points begins")
landed=$(line "KDCameraControl: the camera path reaches its last point")
[ -n "$flown" ] && [ -n "$landed" ] || fail "the camera did not fly its path"
[ "$started" -lt "$flown" ] && [ "$flown" -lt "$landed" ] && [ "$landed" -lt "$spoken" ] ||
  fail "the camera's flight did not run between the cinematic's start and its lines"
# The first line, and only it, moves the view to its speaker.
moves=$(grep -n -F "KDScenarioManager: the view moves to the line's speaker" "$log" | cut -d: -f1)
second=$(grep -n -F "KDScenarioManager: a dialog line shows" "$log" | sed -n 2p | cut -d: -f1)
[ "$(echo "$moves" | grep -c .)" -eq 1 ] && [ "$moves" -gt "$spoken" ] && [ "$moves" -lt "$second" ] ||
  fail "the view did not move to the first line's speaker alone"
# The end waits for both lines (about 5 s in) and the 3 s transition back.
spent=$(grep -m1 -o "the cinematic ends after [0-9]*" "$log" | grep -o "[0-9]*$")
[ "$spent" -ge 6000 ] || fail "the cinematic ended after $spent ms, before its end effect"
grep -q "hot keys saved" "$log" || fail "the program did not end through its own shutdown"
grep -q -F "KDSMAnimationManager: 3 units begin an animation to its sound" "$log" ||
  fail "the three soldiers did not salute to the horn"
shifted "the cinematic"
told_due=$due
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the cinematic"
from screenshots import load, ink, pixels
shots = [load("KD%03d.bmp" % i) for i in range(5)]
# The lower left panel of the game screen (design 0 457 165 143 at 1.28),
# drawn in its plain colour.
def panel(shot):
    return sum(p == (44, 38, 30) for p in pixels(shot, 0, 585, 211, 183))
# The flight's three shots show no panel.
flight = shots[:3]
assert all(panel(s) == 0 for s in flight), ("the panels show while the camera flies", [panel(s) for s in flight])
# The view the flight drew is not the speaker's the lines moved it to,
# wherever on its course the flight's first shot found the camera: many
# points change strongly (a still view changes none, its water's play only
# faintly). The log tells that the camera flew its path.
def moved(a, b):
    return sum(abs(x[0] - y[0]) + abs(x[1] - y[1]) + abs(x[2] - y[2]) > 90
               for x, y in zip(pixels(a, 0, 0, 1024, 768), pixels(b, 0, 0, 1024, 768)))
assert moved(flight[0], shots[3]) > 20000, "the view stands still from the flight to the lines"
# The second dialog line's text, across the middle above the soldiers, in
# the shot taken while it shows, with no panel beside it. The grass there
# has no text's colours, so its one short line of small letters ("They come
# at first light.") counts some dozens of points.
band = (200, 300, 480, 50)
shown = (sum(ink(shots[3], *band)), panel(shots[3]))
assert shown[0] > 30 and shown[1] == 0, ("the line's shot shows no line, or the panels", shown)
# After the end the panels are back.
assert panel(shots[4]) > 10000, ("the panels are not back", panel(shots[4]))
PY
# The second run: Escape during the flight ends the cinematic at once; its
# way back takes the 3 s transition. Left alone it ends no sooner than its
# end effect (6 s) and that transition.
play "$escape" escape_cues
[ "$status" -eq 0 ] || fail "orvane ended with $status after Escape"
[ -n "$(line "KDScenarioManager: the cinematic begins")" ] || fail "the cinematic did not begin before Escape"
spent=$(grep -m1 -o "the cinematic ends after [0-9]*" "$log" | grep -o "[0-9]*$" || true)
[ -n "$spent" ] || fail "Escape did not end the cinematic"
[ "$spent" -lt 8500 ] || fail "the cinematic ended after $spent ms, not early"
shifted "the cinematic ended by Escape"
[ "$due" -lt "$told_due" ] || fail "the effect due at 1500 ms ran at $due ms after Escape, not before $told_due ms"
echo "1 passed, 0 failed"
