#!/usr/bin/env bash
# The front end as a person uses it, in a real window under a virtual X
# server: from the main screen to single player, a typed name, the
# saved-game list, back to the main screen and out through Exit. The
# screenshots show the main screen, the single-player menu over it and the
# saved-game list; the program ends with 0.
# Usage: orvane-front-end-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
rm -f KD[0-9][0-9][0-9].bmp
status=0
timeout -k 20 240 ./orvane -inputscript "$script" >orvane-front-end-test.log 2>&1 || status=$?
cleanup() { rm -f KD[0-9][0-9][0-9].bmp; }
trap cleanup EXIT
fail() { echo "$1"; cat orvane-front-end-test.log; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
for shot in KD000.bmp KD001.bmp KD002.bmp; do [ -f "$shot" ] || fail "no $shot"; done
grep -q "hot keys saved" orvane-front-end-test.log || fail "the program did not end through its own shutdown"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the screens"
from screenshots import load
w, h, main = load("KD000.bmp")
_, _, single = load("KD001.bmp")
_, _, saves = load("KD002.bmp")
sx, sy = w / 800.0, h / 600.0
def near(colour, want):
    return all(abs(a - b) <= 2 for a, b in zip(colour, want))
def title(pixel):  # bright text where the single-player menu has its title
    return sum(1 for y in range(int(40 * sy), int(78 * sy)) for x in range(int(250 * sx), int(550 * sx))
               if sum(pixel(x, y)) > 500)
probe = (int(290 * sx), int(480 * sy))
assert near(main(*probe), (24, 32, 56)), ("main screen", main(*probe))
assert title(main) == 0 and title(single) > 20, ("single-player title", title(main), title(single))
assert near(single(*probe), (20, 30, 48)), ("single-player menu", single(*probe))
assert near(saves(*probe), (38, 38, 51)), ("saved-game list", saves(*probe))
PY
echo "1 passed, 0 failed"
