#!/usr/bin/env bash
# The sample cinematic in a real window under a virtual X server: a
# single-player game started as a person starts one, with the environment
# asking for the sample cinematic. Its start trigger begins the cinematic,
# two dialog lines show one after the other as the game screen ends each,
# and the end-cinematic effect, waiting for the lines, ends it. The log
# shows these in order; a shot taken while the lines show has a line's
# text; the program ends with 0.
# Usage: orvane-cinematic-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
log=orvane-cinematic-test.log
rm -f KD[0-9][0-9][0-9].bmp
status=0
ORVANE_SAMPLE_CINEMATIC=1 timeout 180 ./orvane -inputscript "$script" >"$log" 2>&1 || status=$?
cleanup() { rm -f KD[0-9][0-9][0-9].bmp; }
trap cleanup EXIT
fail() { echo "$1"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
for shot in KD000.bmp KD001.bmp KD002.bmp KD003.bmp KD004.bmp; do [ -f "$shot" ] || fail "no $shot"; done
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
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the line"
from screenshots import load, ink
# The dialog line's text, left of the middle above the game panels; the
# shots span the lines' time at any pace of the loop.
band = (200, 300, 280, 50)
shown = [sum(ink(load("KD%03d.bmp" % i), *band)) for i in range(5)]
assert max(shown) > 200, ("no shot shows a line", shown)
PY
echo "1 passed, 0 failed"
