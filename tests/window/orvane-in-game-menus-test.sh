#!/usr/bin/env bash
# The game screen's keys in a real window under a virtual X server: in a
# single-player game F10 shows the options menu and pauses the game, Escape
# closes it and the game runs again, Enter shows the chat form, Enter again
# sends and closes it. The heads-up frame lies along the window's bottom.
# The program ends with 0.
# Usage: orvane-in-game-menus-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
log=orvane-in-game-menus-test.log
cleanup() { rm -f KD[0-9][0-9][0-9].bmp; }
cleanup
trap cleanup EXIT
status=0
timeout -k 20 180 ./orvane -inputscript "$script" >"$log" 2>&1 || status=$?
fail() { echo "$1"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
for shot in KD000.bmp KD001.bmp KD002.bmp; do [ -f "$shot" ] || fail "no $shot"; done
grep -q "KDUserInterface: the game begins" "$log" || fail "the game did not begin"
# The menu holds the one-machine game while it is open; back on the game
# screen the game runs again.
paused=$(grep -n "KDUserInterface: the hosted game pauses" "$log" | head -1 | cut -d: -f1)
resumed=$(grep -n "KDUserInterface: the hosted game resumes" "$log" | head -1 | cut -d: -f1)
[ -n "$paused" ] || fail "the options menu did not pause the game"
[ -n "$resumed" ] && [ "$resumed" -gt "$paused" ] || fail "the game did not resume after the menu"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the forms"
from screenshots import load
w, h, menu = load("KD000.bmp")
_, _, chat = load("KD001.bmp")
_, _, game = load("KD002.bmp")
sx, sy = w / 800.0, h / 600.0
def at(shot, x, y):
    return shot(int(x * sx), int(y * sy))
def near(colour, want):
    return all(abs(a - b) <= 2 for a, b in zip(colour, want))
panel = (30, 34, 58)
# The options menu's panel beside its buttons; the chat form's panel below
# its type boxes; neither once the game form is back on top.
assert near(at(menu, 262, 300), panel), ("options menu", at(menu, 262, 300))
assert not near(at(menu, 600, 480), panel), ("chat form with the menu", at(menu, 600, 480))
assert near(at(chat, 600, 480), panel), ("chat form", at(chat, 600, 480))
assert not near(at(chat, 262, 300), panel), ("options menu with the chat", at(chat, 262, 300))
for x, y in ((262, 300), (600, 480)):
    assert not near(at(game, x, y), panel), ("a form left over the game", x, y, at(game, x, y))
# The game form's heads-up frame lies along the bottom of the window at the
# window's own size, not at the size the form was made for.
frame = (44, 38, 30)
for x, y in ((20, 590), (100, 470), (700, 470), (780, 590)):
    assert near(at(game, x, y), frame), ("heads-up frame", x, y, at(game, x, y))
PY
echo "1 passed, 0 failed"
