#!/usr/bin/env bash
# The sample scenario the scenario compiler built, started as a person
# starts it, in a real window under a virtual X server: single player, the
# scenario list, its line and Play. The log shows the scenario loading, the
# game opened for the scenario's own player 1 (the person's name is not
# among its players), held from its first turn and begun, then its
# information screen opened over the held game, and the game resumed once
# Back left it, in that order; the shots
# show the list with the sample's name, the information screen's briefing,
# its hints and its map picture alone, and the game form with the start
# trigger's message; the program ends with 0.
# Usage: orvane-sample-scenario-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
log=orvane-sample-scenario-test.log
cleanup() { rm -f KD[0-9][0-9][0-9].bmp; }
cleanup
trap cleanup EXIT
[ -f data/Scenarios/Ford.scn ] || { echo "the sample scenario was not compiled"; exit 1; }
status=0
timeout -k 20 180 ./orvane -inputscript "$script" >"$log" 2>&1 || status=$?
fail() { echo "$1"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
for shot in KD000.bmp KD001.bmp KD002.bmp KD003.bmp KD004.bmp; do [ -f "$shot" ] || fail "no $shot"; done
line() { grep -n -m1 -F "$1" "$log" | cut -d: -f1; }
loading=$(line "KDMStartLoading: the scenario \"Ford.scn\" loads on this machine")
opened=$(line "KDUserInterface: the game is open (player 1)")
begun=$(line "KDUserInterface: the game begins")
[ -n "$loading" ] || fail "Play did not start the sample scenario"
[ -n "$opened" ] || fail "the scenario's game was not opened for its player 1"
[ -n "$begun" ] || fail "the scenario's game did not begin"
[ "$loading" -lt "$opened" ] && [ "$opened" -lt "$begun" ] || fail "loading, opened and begun came out of order"
briefed=$(line "KDShowScenarioInformation: the scenario's information opens over its game")
held=$(line "KDServer: the game stands at its begin for the interface")
resumed=$(line "KDUserInterface: the hosted game resumes")
[ -n "$briefed" ] || fail "the scenario's information did not open as its game began"
[ -n "$held" ] && [ -n "$resumed" ] || fail "the game was not held while the information showed"
# Held from its first turn: before the interface hears of the begin.
[ "$opened" -lt "$held" ] && [ "$held" -lt "$begun" ] && [ "$begun" -lt "$briefed" ] && [ "$briefed" -lt "$resumed" ] ||
  fail "held, begun, information and resume came out of order"
grep -q "hot keys saved" "$log" || fail "the program did not end through its own shutdown"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the screens"
from screenshots import load, ink, alike
listing = load("KD000.bmp")
briefing = load("KD001.bmp")
hints = load("KD002.bmp")
picture = load("KD003.bmp")
game = load("KD004.bmp")
w, h = listing[0], listing[1]
sx, sy = w / 800.0, h / 600.0
def at(shot, x, y):
    return shot[2](int(x * sx), int(y * sy))
def near(colour, want):
    return all(abs(a - b) <= 2 for a, b in zip(colour, want))
# The list's background, and a name on its first line.
assert near(at(listing, 150, 300), (20, 30, 48)), ("scenario list", at(listing, 150, 300))
assert sum(ink(listing, int(205 * sx), int(62 * sy), int(150 * sx), int(16 * sy))) > 10, "no scenario in the list"
def letters(shot, x, y, width, height):
    return sum(ink(shot, int(x * sx), int(y * sy), int(width * sx), int(height * sy)))
# The information screen: the briefing and then the hints on the text's
# panel, each under its title; the two texts differ.
for page, name in ((briefing, "briefing"), (hints, "hints")):
    assert near(at(page, 480, 300), (30, 34, 58)), (name, "text panel", at(page, 480, 300))
    assert letters(page, 200, 40, 560, 36) > 50, ("no title", name)
    assert letters(page, 210, 100, 540, 16) > 100, ("no text", name)
assert not alike(briefing, hints, int(210 * sx), int(100 * sy), int(540 * sx), int(16 * sy)), "the hints show the briefing"
# The map page: no panel, no title, no text; the sample's map picture (its
# fields south-east of the ford) fills the screen.
assert all(abs(a - b) <= 12 for a, b in zip(at(picture, 600, 450), (80, 140, 60))), ("map picture", at(picture, 600, 450))
assert letters(picture, 200, 40, 560, 36) + letters(picture, 210, 100, 540, 16) == 0, "text over the map"
# The game form: the bottom-left panel on the window's edge, and the start
# trigger's message on the newest message line, 389, at the top left.
assert near(at(game, 40, 508), (44, 38, 30)), ("game panel", at(game, 40, 508))
assert letters(game, 6, 120, 135, 12) > 10, "no message from the start trigger"
PY
echo "1 passed, 0 failed"
