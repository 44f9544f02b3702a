#!/usr/bin/env bash
# The settings screen as a person uses it, in a real window under a virtual
# X server with a settings folder of its own. The first run changes the
# music and sound volumes, the autosave interval and the mouse hand and
# presses OK: the registry holds them. The second run opens the screen
# again; its shot shows the two volume sliders where the first run left
# them.
# Usage: orvane-settings-test.sh <folder of orvane> <first script> <second script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
config=$(mktemp -d)
cleanup() { rm -rf "$config"; rm -f KD[0-9][0-9][0-9].bmp; }
trap cleanup EXIT
export XDG_CONFIG_HOME="$config"
registry="$config/orvane/registry.txt"
fail() { echo "$1"; cat orvane-settings-test.log; exit 1; }
value() { awk -F'\t' -v name="$1" '$1 == "dword" && $2 == name { print $3 }' "$registry"; }

rm -f KD[0-9][0-9][0-9].bmp
status=0
timeout 240 ./orvane -inputscript "$2" >orvane-settings-test.log 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the first run ended with $status"
[ -f "$registry" ] || fail "no registry was written"
[ "$(value 'Music Volume')" = "25" ] || fail "music volume: $(value 'Music Volume')"
[ "$(value 'Sound Volume')" = "50" ] || fail "sound volume: $(value 'Sound Volume')"
[ "$(value 'AutoSave In Milliseconds')" = "300000" ] || fail "autosave: $(value 'AutoSave In Milliseconds')"
[ "$(value 'Right Hand Mouse Orientation')" = "0" ] || fail "mouse hand: $(value 'Right Hand Mouse Orientation')"

rm -f KD[0-9][0-9][0-9].bmp
status=0
timeout 240 ./orvane -inputscript "$3" >orvane-settings-test.log 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the second run ended with $status"
[ -f KD000.bmp ] || fail "no shot of the settings screen"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the shot does not show the stored volumes"
from screenshots import load
w, h, shot = load("KD000.bmp")
sx = w / 800.0
def thumb(design_left, design_width, fraction, y):
    # The thumb (8 pixels, light yellow) of a slider at a fraction of its range.
    left = design_left * sx + (design_width * sx - 8) * fraction
    colour = shot(int(left + 4), y)
    return colour[0] > 190 and colour[1] > 180 and colour[2] < 170, colour
ok, colour = thumb(300, 300, 0.25, 127)
assert ok, ("music slider", colour)
ok, colour = thumb(300, 300, 0.5, 229)
assert ok, ("sound slider", colour)
ok, colour = thumb(300, 300, 0.9, 229)
assert not ok, ("sound slider elsewhere", colour)
PY
echo "1 passed, 0 failed"
