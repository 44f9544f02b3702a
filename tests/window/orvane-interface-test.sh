#!/usr/bin/env bash
# The interface as a person uses it, in a real window under a virtual X
# server: an input script opens the sample form from the main screen, types
# into its edit box, minimises and restores the window and closes it. The
# screenshots show the main screen, then the typed text; the log shows the
# suspension and the hot keys saved; the program ends with 0.
# Usage: orvane-interface-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
rm -f KD[0-9][0-9][0-9].bmp
status=0
timeout -k 20 240 ./orvane -inputscript "$script" >orvane-interface-test.log 2>&1 || status=$?
cleanup() { rm -f KD[0-9][0-9][0-9].bmp; }
trap cleanup EXIT
fail() { echo "$1"; cat orvane-interface-test.log; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
for shot in KD000.bmp KD001.bmp KD002.bmp; do [ -f "$shot" ] || fail "no $shot"; done
grep -q "input script" orvane-interface-test.log || fail "the input script did not run"
grep -q "suspended (focus lost)" orvane-interface-test.log || fail "minimising did not suspend"
grep -q "resumed (focus back)" orvane-interface-test.log || fail "restoring did not resume"
grep -q "hot keys saved" orvane-interface-test.log || fail "the hot keys were not saved"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the forms"
from screenshots import load
w, h, main = load("KD000.bmp")
# The main screen's background colour fills a corner.
r, g, b = main(5, 5)
assert abs(r - 24) <= 2 and abs(g - 32) <= 2 and abs(b - 56) <= 2, ("main screen corner", r, g, b)
_, _, before = load("KD001.bmp")
_, _, after = load("KD002.bmp")
# The edit box (design 120,120 360x32) shows the typed word: dark pixels
# appear on its white back where there were none.
sx, sy = w / 800.0, h / 600.0
def dark(pixel):
    count = 0
    for y in range(int(122 * sy), int(150 * sy)):
        for x in range(int(122 * sx), int(300 * sx)):
            if sum(pixel(x, y)) < 300:
                count += 1
    return count
assert dark(before) == 0, ("text before typing", dark(before))
assert dark(after) > 20, ("no text after typing", dark(after))
PY
echo "1 passed, 0 failed"
