#!/usr/bin/env bash
# The settings screen as a person uses it, in a real window under a virtual
# X server with a settings folder of its own. A first short run writes the
# registry, which is then set to a window rather than the full screen, so
# that the window can take a display mode's size. The next run changes the
# music and sound volumes, the autosave interval, the mouse hand and the
# display mode (800 x 600) and presses OK: the registry holds them and the
# window and the forms take the new size. The last run starts at that
# size, opens the screen again (its shot shows the two volume sliders where
# the first run left them), then in a game moves the brightness and the
# music and cancels: the log shows the music volume restored, and the screen
# opened again shows the new brightness kept and the music as stored.
# Usage: orvane-settings-test.sh <folder of orvane> <first script> <second script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
config=$(mktemp -d)
scripts=$(mktemp -d)
cleanup() { rm -rf "$config" "$scripts"; rm -f KD[0-9][0-9][0-9].bmp; }
trap cleanup EXIT
export XDG_CONFIG_HOME="$config"
registry="$config/orvane/registry.txt"
log=orvane-settings-test.log
fail() { echo "$1"; cat "$log"; exit 1; }
value() { awk -F'\t' -v name="$1" '$1 == "dword" && $2 == name { print $3 }' "$registry"; }
run() {
  rm -f KD[0-9][0-9][0-9].bmp
  local status=0
  timeout -k 20 240 ./orvane -inputscript "$1" >"$log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "$2 ended with $status"
}

echo "100 window close" >"$scripts/first.script"
run "$scripts/first.script" "the run that writes the registry"
[ -f "$registry" ] || fail "no registry was written"
sed -i 's/^\(dword\tFull Screen Mode\t\)1$/\10/' "$registry"
[ "$(value 'Full Screen Mode')" = "0" ] || fail "the registry holds no full-screen value to change"

run "$2" "the first run"
[ "$(value 'Music Volume')" = "25" ] || fail "music volume: $(value 'Music Volume')"
[ "$(value 'Sound Volume')" = "50" ] || fail "sound volume: $(value 'Sound Volume')"
[ "$(value 'AutoSave In Milliseconds')" = "300000" ] || fail "autosave: $(value 'AutoSave In Milliseconds')"
[ "$(value 'Right Hand Mouse Orientation')" = "0" ] || fail "mouse hand: $(value 'Right Hand Mouse Orientation')"
[ "$(value 'Game Window Width')x$(value 'Game Window Height')x$(value 'Game Bit Depth')" = "800x600x32" ] ||
  fail "display mode: $(value 'Game Window Width')x$(value 'Game Window Height')x$(value 'Game Bit Depth')"
[ -f KD000.bmp ] || fail "no shot after OK"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the window and its forms did not take the new mode's size"
from screenshots import load
w, h, shot = load("KD000.bmp")
assert (w, h) == (800, 600), (w, h)
# The main screen is laid out for the new size: its Single Player button
# (design 40, 200, 200 x 40) now starts 40 pixels in, left of where the
# 1024 x 768 layout put any button.
assert shot(45, 220) != shot(20, 220), ("the main screen keeps the old layout", shot(45, 220), shot(20, 220))
PY

run "$3" "the second run"
for shot in KD000.bmp KD001.bmp KD002.bmp; do [ -f "$shot" ] || fail "no $shot"; done
grep -q "KDUserInterface: the game begins" "$log" || fail "the game did not begin"
grep -Eq "KDUIEGSECancel: the music volume goes back from 7[0-9]% to 25%" "$log" ||
  fail "Cancel in the game did not restore the music volume"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the shots do not show the stored values"
from screenshots import load
def thumb(shot, left, width, fraction, y):
    # The thumb (8 pixels, light yellow) of a slider at a fraction of its
    # range; the window is 800 x 600, so design points are pixels.
    colour = shot(int(left + (width - 8) * fraction + 4), y)
    return colour[0] > 190 and colour[1] > 180 and colour[2] < 170, colour
w, h, audio = load("KD000.bmp")
assert (w, h) == (800, 600), ("the second run's window", w, h)
for name, fraction, y, expected in (("music", 0.25, 99, True), ("sound", 0.5, 179, True), ("sound", 0.9, 179, False)):
    ok, colour = thumb(audio, 300, 300, fraction, y)
    assert ok == expected, (name, fraction, colour)
_, _, video = load("KD001.bmp")
ok, colour = thumb(video, 360, 380, 0.2, 363)
assert ok, ("the brightness moved in the game is kept", colour)
_, _, music = load("KD002.bmp")
ok, colour = thumb(music, 300, 300, 0.25, 99)
assert ok, ("the music slider shows the stored volume", colour)
ok, colour = thumb(music, 300, 300, 0.75, 99)
assert not ok, ("the music slider stays where Cancel undid it", colour)
PY
echo "1 passed, 0 failed"
