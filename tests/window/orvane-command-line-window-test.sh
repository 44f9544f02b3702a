#!/usr/bin/env bash
# A small game started from the command line and played in a real window
# under a virtual X server, with nothing scripted inside the program: the
# first run makes a saved game as a player does (the quick-save test's
# script); the second, started with -loadgame and that save, opens its
# window and runs the game. Print then saves KD000.bmp of the window's size
# in the game's folder; closing the window as the desktop does stops
# drawing, then the pre-loader, then the graphics thread, and the program
# ends with 0.
# Usage: orvane-command-line-window-test.sh <folder of orvane> <script making the save>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
make_save="$2"
log=orvane-command-line-window-test.log
folder="data/Saved Games"
name="Window From The Command Line.kds"
before=$(mktemp)
pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  rm -f KD[0-9][0-9][0-9].bmp "$folder/$name"
  ls "$folder" 2>/dev/null | sort | comm -13 "$before" - | while IFS= read -r theNew; do rm -f "$folder/$theNew"; done
  rm -f "$before"
}
trap cleanup EXIT
ls "$folder" 2>/dev/null | sort >"$before" || true
rm -f KD[0-9][0-9][0-9].bmp
fail() { echo "$1"; cat "$log"; exit 1; }
. "$here/windowsteps.sh"

make_quick_save "$make_save" "$log" "$folder" "$name" "$before"
rm -f KD[0-9][0-9][0-9].bmp

./orvane -loadgame "$name" >"$log" 2>&1 &
pid=$!
window=""
for _ in $(seq 1 600); do
  window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || fail "orvane ended before its window showed"
  sleep 0.1
done
[ -n "$window" ] || fail "no window"
for _ in $(seq 1 1200); do
  grep -q -F "KDUserInterface: the game begins" "$log" && break
  kill -0 "$pid" 2>/dev/null || fail "orvane ended before the game began"
  sleep 0.1
done
grep -q -F "KDUserInterface: the game begins" "$log" || fail "the game did not begin"
print_shot_of_window "$window"
# The game was drawn: the shot is not one colour.
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the shot shows no drawn game"
from screenshots import load
w, h, shot = load("KD000.bmp")
colours = {shot(x, y) for x in range(0, w, max(1, w // 32)) for y in range(0, h, max(1, h // 32))}
assert len(colours) > 8, colours
PY

python3 "$here/closewindow.py" "$window" || fail "the close request could not be sent"
status=0
for _ in $(seq 1 600); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "orvane did not end after its window closed"
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "orvane ended with $status"
at() { grep -n -m1 -F "$1" "$log" | cut -d: -f1; }
closed=$(at "KDUserInterface: the window asks to close")
stopped=$(at "KDShutdownGame: drawing has stopped")
preloader=$(at "KDShutdownGame: the pre-loader has ended")
graphics=$(at "the pre-loader and the graphics thread have ended")
[ -n "$closed" ] || fail "the window's close did not reach the game"
[ -n "$stopped" ] && [ -n "$preloader" ] && [ -n "$graphics" ] || fail "the shutdown steps are missing"
[ "$closed" -lt "$stopped" ] && [ "$stopped" -lt "$preloader" ] && [ "$preloader" -lt "$graphics" ] ||
  fail "drawing, the pre-loader and the graphics thread did not end in that order"
echo "1 passed, 0 failed"
