#!/usr/bin/env bash
# A game saved and loaded as a person does it, in a real window under a
# virtual X server: a single-player game started through Random Map, the
# options menu's Save Game with a typed name, the game left through Exit
# Game and the summary, then the single-player menu's saved-game list with
# the save's details and Load. The log shows the start, the save and the
# load in that order, the save written while the menu holds the game, and
# the loaded game beginning; the shots show the
# typed name, the single-player menu, the list with the details and the
# game form;
# the program ends with 0.
# Usage: orvane-saved-game-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
log=orvane-saved-game-test.log
save="data/Saved Games/Keep.kds"
cleanup() { rm -f KD[0-9][0-9][0-9].bmp "$save"; }
cleanup
trap cleanup EXIT
status=0
timeout -k 20 90 ./orvane -inputscript "$script" >"$log" 2>&1 || status=$?
fail() { echo "$1"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
for shot in KD000.bmp KD001.bmp KD002.bmp KD003.bmp; do [ -f "$shot" ] || fail "no $shot"; done
[ -f "$save" ] || fail "no saved game written"
line() { grep -n -m1 -F "$1" "$log" | cut -d: -f1; }
started=$(line "KDMStartLoading: 1 humans")
saved=$(line "KDMLoadOrSaveGame: the game is saved as \"Keep.kds\"")
loading=$(line "KDMStartLoading: the saved game \"Keep.kds\" loads on this machine")
[ -n "$started" ] || fail "Random Map sent no KDMStartLoading"
[ -n "$saved" ] || fail "the save message did not save the game"
[ -n "$loading" ] || fail "the saved-game list did not start the save"
[ "$started" -lt "$saved" ] && [ "$saved" -lt "$loading" ] || fail "start, save and load came out of order"
# The options menu holds the game: the save is written while it stays held,
# and Save Game's wait ends with every answer in.
paused=$(line "KDUserInterface: the hosted game pauses")
resumed=$(line "KDUserInterface: the hosted game resumes")
[ -n "$paused" ] && [ -n "$resumed" ] || fail "the options menu did not hold the game"
[ "$paused" -lt "$saved" ] && [ "$saved" -lt "$resumed" ] || fail "the save waited for the game to resume"
if grep -q "the save was not answered by every machine" "$log"; then fail "Save Game's wait ran out"; fi
begun=$(grep -n -F "KDUserInterface: the game begins" "$log" | tail -1 | cut -d: -f1)
[ -n "$begun" ] && [ "$begun" -gt "$loading" ] || fail "the loaded game did not begin"
grep -q "hot keys saved" "$log" || fail "the program did not end through its own shutdown"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the screens"
from screenshots import load, ink
named = load("KD000.bmp")
menu = load("KD001.bmp")
saves = load("KD002.bmp")
game = load("KD003.bmp")
w, h = named[0], named[1]
sx, sy = w / 800.0, h / 600.0
def at(shot, x, y):
    return shot[2](int(x * sx), int(y * sy))
def near(colour, want):
    return all(abs(a - b) <= 2 for a, b in zip(colour, want))
def letters(shot, x, y, width, height):
    return sum(ink(shot, int(x * sx), int(y * sy), int(width * sx), int(height * sy)))
# The save screen: its panel, and the typed name in its name box.
assert near(at(named, 160, 462), (30, 34, 58)), ("save screen", at(named, 160, 462))
assert letters(named, 170, 430, 460, 24) > 10, "no typed name"
# The single-player menu, then the list: the details fill the information
# text's value column, where the menu shows nothing.
assert near(at(menu, 290, 480), (20, 30, 48)), ("single-player menu", at(menu, 290, 480))
assert letters(menu, 520, 62, 100, 36) == 0, "the menu shows details"
assert letters(saves, 520, 62, 100, 36) > 30, "no details of the save"
# The loaded game's form: the frame panel right of the bar, along the bottom.
assert near(at(game, 700, 470), (44, 38, 30)), ("game panel", at(game, 700, 470))
PY
echo "1 passed, 0 failed"
