#!/usr/bin/env bash
# A single-player game as a person starts one, in a real window under a
# virtual X server: from the main screen to single player, Random Map into
# the game set-up, then Start. The log shows the loading screen, the game
# opened and begun, in that order; the render-records switch lists the
# game's units; the screenshots show the main screen,
# the set-up with its map's preview and Start button and the game form; the
# program ends with 0.
# Usage: orvane-single-player-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
log=orvane-single-player-test.log
rm -f KD[0-9][0-9][0-9].bmp
status=0
records=orvane-single-player-records.txt
rm -f "$records"
ORVANE_RENDER_RECORDS="$PWD/$records" timeout -k 20 120 ./orvane -inputscript "$script" >"$log" 2>&1 || status=$?
cleanup() { rm -f KD[0-9][0-9][0-9].bmp; }
trap cleanup EXIT
fail() { echo "$1"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
for shot in KD000.bmp KD001.bmp KD002.bmp; do [ -f "$shot" ] || fail "no $shot"; done
line() { grep -n -m1 -F "$1" "$log" | cut -d: -f1; }
start=$(line "KDMStartLoading: 1 humans")
screen=$(line "KDUIESSEOpen: loading screen")
opened=$(line "KDUserInterface: the game is open")
begun=$(line "KDUserInterface: the game begins")
[ -n "$start" ] || fail "Start sent no KDMStartLoading for one human"
[ -n "$screen" ] || fail "no loading screen"
[ -n "$opened" ] || fail "the game was not opened"
[ -n "$begun" ] || fail "the game did not begin"
[ "$start" -lt "$screen" ] && [ "$screen" -lt "$opened" ] && [ "$opened" -lt "$begun" ] ||
  fail "start, loading screen, opened and begun came out of order"
[ "$(grep -c -F "KDMStartLoading: 1 humans" "$log")" -eq 1 ] || fail "more than one start"
grep -q "hot keys saved" "$log" || fail "the program did not end through its own shutdown"
# The render-records switch wrote a frame of the game: the units and trees in
# view, each with its batch or depth place and the techniques it is drawn by.
[ -f "$records" ] || fail "ORVANE_RENDER_RECORDS wrote no file"
[ "$(grep -c -E '^(batch [0-9]+|depth) unit [0-9]+ opacity [0-9.]+ techniques [0-9]+(,[0-9]+)*( image)?$' "$records")" -ge 5 ] ||
  fail "the render records do not list the game's units: $(cat "$records")"
[ "$(tail -n1 "$records" | grep -c -E '^allocations ([0-9]+|unseen)$')" -eq 1 ] ||
  fail "the render records do not end with their allocation count: $(cat "$records")"
! grep -q -v -E '^((batch [0-9]+|depth) unit |allocations )' "$records" || fail "the render records hold other lines: $(cat "$records")"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the screens"
from screenshots import load
w, h, main = load("KD000.bmp")
_, _, lobby = load("KD001.bmp")
_, _, game = load("KD002.bmp")
sx, sy = w / 800.0, h / 600.0
def at(shot, x, y):
    return shot(int(x * sx), int(y * sy))
def near(colour, want):
    return all(abs(a - b) <= 2 for a, b in zip(colour, want))
# The set-up: its single-player background, the ticked "Wonders win" box
# and the Start button.
assert near(at(lobby, 290, 480), (26, 34, 26)), ("set-up background", at(lobby, 290, 480))
assert near(at(lobby, 519, 376), (0, 255, 0)), ("ticked victory box", at(lobby, 519, 376))
assert near(at(lobby, 610, 556), (38, 38, 51)), ("Start button", at(lobby, 610, 556))
# The map's preview on the button left of the options: the land and sea of
# the sample's pictures, neither the set-up's background nor a bare button.
samples = [at(lobby, 30 + 45 * i, 276 + 32 * j) for i in range(5) for j in range(5)]
mapped = [c for c in samples if not near(c, (26, 34, 26)) and not near(c, (38, 38, 51))]
assert len(mapped) == len(samples), ("map preview", samples)
assert sum(1 for (r, g, b) in samples if g > r or b > r) >= 20, ("map preview colours", samples)
# The game form: the frame panel right of the bar and the bar, both along
# the bottom of the window.
for shot, name in ((main, "main screen"), (lobby, "set-up")):
    assert not near(at(shot, 700, 470), (44, 38, 30)), (name, "already shows the game panel")
assert near(at(game, 700, 470), (44, 38, 30)), ("game panel", at(game, 700, 470))
assert near(at(game, 300, 580), (24, 22, 18)), ("game bar", at(game, 300, 580))
PY
echo "1 passed, 0 failed"
