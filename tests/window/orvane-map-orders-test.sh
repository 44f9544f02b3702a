#!/usr/bin/env bash
# The map controls played through the window system on the sample "Zorn"
# (three soldiers and, apart, a citizen on a 64 x 64 map; a computer
# player's camp and huts away from them), started from the scenario list.
# A box drawn round the soldiers selects them; a right drag gives them a
# facing, with a shot while the button is held (the facing arrow lies on
# the ground at the press point) and one just after the release (the arrow
# gone); the minimap brings a hut into view (a shot) and a right box with
# Control held over it sends the soldiers to attack; the patrol key, two
# Shift clicks and a click lay a patrol of three waypoints and the way
# back; the idle-citizen key selects the citizen, whose wall button and
# three clicks A, B, C lay the wall A-A, A-B, B-C. The message log names
# exactly those orders, in order; the program ends through its own
# shutdown.
# Usage: orvane-map-orders-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
template="$2"
log=orvane-map-orders-test.log
cues="$(mktemp -d)"
script="$cues/orders.script"
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -rf "$cues"
  rm -f KD[0-9][0-9][0-9].bmp
}
trap cleanup EXIT
fail() { echo "$1"; cat "$log"; exit 1; }
[ -f data/Scenarios/Zorn.scn ] || { echo "the sample Zorn was not compiled"; exit 1; }
# The list shows the compiled scenarios sorted by name, a line every 18
# window pixels from y 86.
row=$(ls data/Scenarios/*.scn | sed 's|.*/||; s|\.scn$||' | LC_ALL=C sort | grep -n -x -F Zorn | cut -d: -f1)
[ -n "$row" ] || { echo "no Zorn line in the scenario list"; exit 1; }
sed -e "s|@CUES@|$cues|g" -e "s|@ROW@|$((86 + 18 * (row - 1)))|g" "$template" >"$script"
# cue <log text> <seconds> <name> [<count>]: makes the cue file that long
# after the log shows the text on <count> lines (1 unless given).
cue() {
  (python3 "$here/logcue.py" "$log" "$1" "${4:-1}"; sleep "$2"; : >"$cues/$3") &
}
rm -f KD[0-9][0-9][0-9].bmp "$log"
cue "KDShowScenarioInformation: the scenario's information opens over its game" 0.5 brief
cue "KDUserInterface: the hosted game resumes" 1.0 resumed
cue "KDPhysics: message " 0.5 selected 1
cue "KDPhysics: message " 0.5 walked 2
cue "KDPhysics: message " 0.5 attacked 3
cue "KDPhysics: message " 0.5 patrolled 7
cue "KDPhysics: message " 0.5 citizen 8
cue "KDPhysics: message " 1.0 walled 11
status=0
# A home of the test's own: the program's single-instance lock and settings
# live there, apart from any other game on this machine.
home="$cues/home"
mkdir -p "$home"
HOME="$home" ORVANE_MESSAGE_LOG=1 timeout -k 20 240 ./orvane -inputscript "$script" >"$log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "orvane ended with $status"
grep -q 'KDMStartLoading: the scenario "Zorn.scn" loads on this machine' "$log" || fail "Zorn was not started"
grep -q "hot keys saved" "$log" || fail "the program did not end through its own shutdown"
[ -f KD000.bmp ] && [ -f KD001.bmp ] && [ -f KD002.bmp ] || fail "the three screenshots were not taken"
orders=$(grep -o "KDPhysics: message [0-9]* [A-Za-z]*" "$log" | awk '{ print $4 }' | tr '\n' ' ')
echo "orders: $orders"
[ "$orders" = "KDMSelectUnits KDMPathTo KDMAttackUnits KDMPathTo KDMPathTo KDMPathTo KDMPathTo KDMSelectUnit KDMBuildWall KDMBuildWall KDMBuildWall " ] ||
  fail "the orders are not the selection, the faced walk, the attack, the patrol, the citizen and the wall"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - "400,300" <<'PY' || fail "the shots do not show the facing arrow while the drag lasts"
import sys
from screenshots import load, pixels
x, y = (int(v) for v in sys.argv[1].split(","))
held, released = load("KD000.bmp"), load("KD001.bmp")
# The arrow: white points with a black rim round the press point, on the
# green ground; gone once the button is up.
def white(shot):
    return sum(1 for (r, g, b) in pixels(shot, x - 70, y - 70, 140, 140) if min(r, g, b) > 225)
assert white(held) > 150, ("no arrow while the drag lasts", white(held))
assert white(released) * 4 < white(held), ("the arrow stays after the release", white(held), white(released))
PY
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the Control box was not drawn over the raiders' hut"
from screenshots import load, pixels
# The hut in its owner's dark blue, inside the box the right drag spans
# (330,250 to 700,480) once the minimap has brought it into view.
shot = load("KD002.bmp")
hut = sum(1 for (r, g, b) in pixels(shot, 330, 250, 370, 230) if b >= 24 and r < 16 and g < 16)
assert hut > 300, ("no hut inside the attack box", hut)
PY
echo "1 passed, 0 failed"
