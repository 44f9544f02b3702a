#!/usr/bin/env bash
# A running game ended by its player reaches the post-game summary: in a
# single-player game the options menu's Exit Game, confirmed, ends the
# session and the summary shows the game's players; its Exit leaves it. The
# program ends with 0.
# Usage: orvane-post-game-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
log=orvane-post-game-test.log
cleanup() { rm -f KD[0-9][0-9][0-9].bmp; }
cleanup
trap cleanup EXIT
status=0
timeout -k 20 180 ./orvane -inputscript "$script" >"$log" 2>&1 || status=$?
fail() { echo "$1"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
for shot in KD000.bmp KD001.bmp; do [ -f "$shot" ] || fail "no $shot"; done
grep -q "KDUserInterface: the game begins" "$log" || fail "the game did not begin"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the summary and its leaving"
from screenshots import load
w, h, summary = load("KD000.bmp")
_, _, after = load("KD001.bmp")
sx, sy = w / 800.0, h / 600.0
def at(shot, x, y):
    return shot(int(x * sx), int(y * sy))
def near(colour, want):
    return all(abs(a - b) <= 2 for a, b in zip(colour, want))
back, panel = (20, 26, 44), (30, 38, 62)
# The summary's own back beside its tabs and its panel under the rows.
assert near(at(summary, 100, 540), back), ("summary back", at(summary, 100, 540))
assert near(at(summary, 400, 480), panel), ("summary panel", at(summary, 400, 480))
for x, y, want in ((100, 540, back), (400, 480, panel)):
    assert not near(at(after, x, y), want), ("the summary stayed", x, y, at(after, x, y))
PY
echo "1 passed, 0 failed"
