#!/usr/bin/env bash
# The campaign editor reached from the editors menu in a real window: a name
# typed, Save answered with the message that a campaign needs a scenario,
# then Main Menu asks about the change and No leaves for the editors menu.
# No package is written. The program ends with 0.
# Usage: orvane-campaign-editor-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
log=orvane-campaign-editor-test.log
cleanup() { rm -f KD[0-9][0-9][0-9].bmp; }
cleanup
trap cleanup EXIT
packages() { find data/Campaigns -maxdepth 1 -iname '*.kda' 2>/dev/null | sort; }
before="$(packages)"
status=0
timeout -k 20 180 ./orvane -inputscript "$script" >"$log" 2>&1 || status=$?
fail() { echo "$1"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
for shot in KD000.bmp KD001.bmp KD002.bmp; do [ -f "$shot" ] || fail "no $shot"; done
[ "$(packages)" = "$before" ] || fail "a package was written"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the editor, its message and its leaving"
from screenshots import load
w, h, editor = load("KD000.bmp")
_, _, message = load("KD001.bmp")
_, _, left = load("KD002.bmp")
sx, sy = w / 800.0, h / 600.0
def at(shot, x, y):
    return shot(int(x * sx), int(y * sy))
def near(colour, want):
    return all(abs(a - b) <= 2 for a, b in zip(colour, want))
back, box = (26, 34, 58), (52, 58, 96)
# The editor's back in its empty corner; the message box's label over the
# file list; neither once the editors menu is back.
for shot, name in ((editor, "editor"), (message, "message")):
    assert near(at(shot, 790, 590), back), (name, at(shot, 790, 590))
assert near(at(message, 400, 365), box), ("message", at(message, 400, 365))
assert not near(at(editor, 400, 365), box), ("a box over the editor", at(editor, 400, 365))
assert not near(at(left, 790, 590), back), ("the editor stayed", at(left, 790, 590))
PY
echo "1 passed, 0 failed"
