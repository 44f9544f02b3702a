#!/usr/bin/env bash
# The scenario editor straight from the command line, in a real window under
# a virtual X server: the editor is open on its Map tab with the window's
# size, and its tab buttons switch to Triggers and then Players. The program
# ends with 0.
# Usage: orvane-command-line-editor-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
log=orvane-command-line-editor-test.log
cleanup() { rm -f KD[0-9][0-9][0-9].bmp; }
cleanup
trap cleanup EXIT
status=0
timeout -k 20 180 ./orvane -scenarioeditor -inputscript "$script" >"$log" 2>&1 || status=$?
fail() { echo "$1"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
for shot in KD000.bmp KD001.bmp KD002.bmp; do [ -f "$shot" ] || fail "no $shot"; done
grep -q "Command line: there is no form" "$log" && fail "a form the command line pushes is missing"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the editor's tabs"
from screenshots import load
shots = [load(name) for name in ("KD000.bmp", "KD001.bmp", "KD002.bmp")]
w, h, _ = shots[0]
assert (w, h) == (1024, 768), (w, h)
sx, sy = w / 800.0, h / 600.0
def at(shot, x, y):
    return shot[2](int(x * sx), int(y * sy))
def checked(shot, tab):
    # A checked tab button shows its white mark at its centre.
    return at(shot, tab * 44 + 15, 582) == (255, 255, 255)
# The Map tab first, Triggers after the clicks, then Players: one at a time.
for shot, tab, name in ((shots[0], 0, "map"), (shots[1], 4, "triggers"), (shots[2], 5, "players")):
    marks = [t for t in range(7) if checked(shot, t)]
    assert marks == [tab], (name, marks)
PY
echo "1 passed, 0 failed"
