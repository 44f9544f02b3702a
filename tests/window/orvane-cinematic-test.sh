#!/usr/bin/env bash
# The sample cinematic in a real window under a virtual X server: a
# single-player game started as a person starts one, with the environment
# asking for the sample cinematic. Its start trigger begins the cinematic,
# two dialog lines show one after the other as the game screen ends each,
# and the end-cinematic effect, waiting for the lines, ends it. The log
# shows these in order; the shots show the game screen's panels gone while
# the camera flies and the lines show, the view moving during the flight,
# a line's text, and the panels back after the end; the
# program ends with 0. A second run presses Escape during the flight: the
# cinematic ends early.
# Usage: orvane-cinematic-test.sh <folder of orvane> <input script> <Escape script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
escape="$3"
log=orvane-cinematic-test.log
rm -f KD[0-9][0-9][0-9].bmp
status=0
ORVANE_SAMPLE_CINEMATIC=1 timeout 180 ./orvane -inputscript "$script" >"$log" 2>&1 || status=$?
cleanup() { rm -f KD[0-9][0-9][0-9].bmp; }
trap cleanup EXIT
fail() { echo "$1"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
for i in $(seq 0 10); do shot=$(printf "KD%03d.bmp" "$i"); [ -f "$shot" ] || fail "no $shot"; done
line() { grep -n -m1 -F "$1" "$log" | cut -d: -f1; }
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
# The end waits for both lines (about 5 s in) and the 3 s transition back.
spent=$(grep -m1 -o "the cinematic ends after [0-9]*" "$log" | grep -o "[0-9]*$")
[ "$spent" -ge 6000 ] || fail "the cinematic ended after $spent ms, before its end effect"
grep -q "hot keys saved" "$log" || fail "the program did not end through its own shutdown"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the cinematic"
from screenshots import load, ink, pixels
shots = [load("KD%03d.bmp" % i) for i in range(11)]
# The lower left panel of the game screen, drawn in its plain colour.
def panel(shot):
    return sum(p == (44, 38, 30) for p in pixels(shot, 0, 366, 132, 112))
# The flight's shots (0-4) may come before the game begins at a slow pace;
# those taken in the cinematic show no panel.
flight = [s for s in shots[:5] if panel(s) == 0]
assert len(flight) >= 2, ("the panels show while the camera flies", [panel(s) for s in shots[:5]])
# The view moves between two of the flight's shots: many points change
# strongly (a still view changes none, its water's play only faintly).
def moved(a, b):
    return sum(abs(x[0] - y[0]) + abs(x[1] - y[1]) + abs(x[2] - y[2]) > 90
               for x, y in zip(pixels(a, 0, 0, 1024, 768), pixels(b, 0, 0, 1024, 768)))
assert max(moved(a, b) for a, b in zip(flight, flight[1:])) > 20000, "the view stands still during the flight"
# The dialog line's text, left of the middle, in a shot of the lines'
# time (5-9), with no panel beside it (after the end, the world's light
# units may fill the same band).
band = (200, 300, 280, 50)
shown = [(sum(ink(s, *band)), panel(s)) for s in shots[5:10]]
assert any(i > 200 and p == 0 for i, p in shown), ("no shot shows a line without the panels", shown)
# After the end the panels are back.
assert panel(shots[10]) > 10000, ("the panels are not back", panel(shots[10]))
PY
# The second run: Escape during the flight ends the cinematic at once; its
# way back takes the 3 s transition. Left alone it ends no sooner than its
# end effect (6 s) and that transition.
rm -f KD[0-9][0-9][0-9].bmp
status=0
ORVANE_SAMPLE_CINEMATIC=1 timeout 180 ./orvane -inputscript "$escape" >"$log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "orvane ended with $status after Escape"
[ -n "$(line "KDScenarioManager: the cinematic begins")" ] || fail "the cinematic did not begin before Escape"
spent=$(grep -m1 -o "the cinematic ends after [0-9]*" "$log" | grep -o "[0-9]*$" || true)
[ -n "$spent" ] || fail "Escape did not end the cinematic"
[ "$spent" -lt 8500 ] || fail "the cinematic ended after $spent ms, not early"
echo "1 passed, 0 failed"
