#!/usr/bin/env bash
# The game form's heads-up controls played through the window system: the
# muster sample ("Zunn": four soldiers of the person's right of the middle
# of a 64 x 64 map, a healer apart from them, stores for an improvement) hosted
# from the command line with unit improvements on (the game's default) and
# started from the set-up lobby, then scripted mouse input as a person
# gives it. A box drawn round the soldiers selects them: the icon bar shows
# four icons with full green bars. Ctrl and a click on an icon leaves
# three; the first empty group slot makes a group of them; Ctrl takes one
# more away and the group's slot selects the three again; a right click on
# the mini-map sends them there (the message log, and a later shot with
# the soldiers gone from where they stood). A box round the healer selects
# it alone; the pointer on the improvement button expands its help on the
# help line; a click buys a level (the portrait's yellow bar), a click on
# the bar takes it back (the bar goes), and once the level is bought again
# two more clicks are refused: the message lines show the refusal once and
# it fades. The program ends with 0.
# Usage: orvane-heads-up-controls-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
template="$2"
log=orvane-heads-up-controls-test.log
cues="$(mktemp -d)"
script="$cues/heads-up.script"
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -rf "$cues"
  rm -f KD[0-9][0-9][0-9].bmp
}
trap cleanup EXIT
fail() { echo "$1"; cat "$log"; exit 1; }
. "$here/orvane-own-settings.sh"
[ -f data/Scenarios/Zunn.scn ] || { echo "the muster sample was not compiled"; exit 1; }
# The list shows the compiled samples sorted by name, a line of 18 pixels
# from 86: Zunn's row follows whichever other samples there are.
index=$(cd "$here/../../data/scenarios" && LC_ALL=C ls -1 -- *.txt | sed 's/\.txt$//' | grep -n -x Zunn | cut -d: -f1)
[ -n "$index" ] || { echo "no source of the muster sample"; exit 1; }
# The icon bar fills the design rectangle (170, 556, 460, 40) inside a
# border of 2 window pixels: 30 slots, the first saved group's right of the
# divider, which a new settings folder puts at slot 21. The healer stands in the box (HEALER) of the view.
read -r icon0 group0 < <(python3 -c '
s = 1.28; left, top, width, height = 170 * s + 2, 556 * s + 2, 460 * s - 4, 40 * s - 4
mid = lambda slot: int(left + (int(width * slot / 30) + int(width * (slot + 1) / 30)) / 2)
print("%d_%d %d_%d" % (mid(0), top + height / 2, mid(22), top + height / 2))')
healer=(630 100 730 215)
sed -e "s|@CUES@|$cues|g" -e "s|@ROW@|$((86 + 18 * (index - 1)))|g" \
    -e "s|@ICON0@|${icon0/_/ }|g" -e "s|@GROUP0@|${group0/_/ }|g" \
    -e "s|@HEALERBOX0@|${healer[0]} ${healer[1]}|g" -e "s|@HEALERBOX1@|${healer[2]} ${healer[3]}|g" \
    -e "s|@HEALERMID@|$(((healer[0] + healer[2]) / 2)) $(((healer[1] + healer[3]) / 2))|g" "$template" >"$script"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# cue <log text> <seconds> <name> [<count>]: makes the cue file that long
# after the log shows the text on <count> lines (1 unless given), for the
# input script's wait steps.
cue() {
  (python3 "$here/logcue.py" "$log" "$1" "${4:-1}"; sleep "$2"; : >"$cues/$3") &
}
rm -f KD[0-9][0-9][0-9].bmp "$log"
own_settings "$cues/config" 'dword	Graphics Quality	50' 'dword	Model Detail	0'
cue "KDAJoinOrHostAGame: hosting on port $port" 1.0 lobby
cue "KDAJoinOrHostAGame: hosting on port $port" 2.0 list
cue "KDAJoinOrHostAGame: hosting on port $port" 3.5 start
cue "KDShowScenarioInformation: the scenario's information opens over its game" 0.5 brief
cue "KDPhysics: turn 40 after" 0.5 ready
cue " KDMSelectUnits " 0.3 selected
cue " KDMSelectUnits " 1.0 shown
cue " KDMRemoveUnitFromSelectedGroup " 0.5 removed
cue " KDMSavedGroupCreate " 0.5 grouped
cue " KDMRemoveUnitFromSelectedGroup " 0.5 removed2 2
cue " KDMSavedGroupSelect " 0.5 regrouped
cue " KDMPathTo " 5.0 walking
cue " KDMSelectUnits " 1.0 healer 2
cue " KDMSelectUnits " 3.0 hover 2
cue " KDMImproveUnit " 0.3 bought
cue " KDMImproveUnit " 1.0 barshown
cue " KDMRemoveImprovement " 0.3 cancelled
cue " KDMRemoveImprovement " 1.0 barshown2
cue " KDMImproveUnit " 0.5 bought2 2
cue "No further improvement" 0.1 refused
cue "No further improvement" 6.0 faded
cue "No further improvement" 7.0 end
status=0
ORVANE_GAME_SEED=4242 ORVANE_GAME_PORT=$port ORVANE_TURN_LOG=1 ORVANE_MESSAGE_LOG=1 timeout -k 20 240 \
  ./orvane -hostgame Zunn -playername Oda -pid 1 -pass 1 -inputscript "$script" >"$log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "orvane ended with $status"
for i in 0 1 2 3 4 5 6 7; do [ -f "$(printf 'KD%03d.bmp' "$i")" ] || fail "shot $i was not taken"; done
# The person's orders, in the order given; the computer player's are left out.
orders=$(grep -o "KDPhysics: message [0-9]* [A-Za-z]* from player [0-9]*" "$log" | awk '{ print $4, $7 }')
own=$(echo "$orders" | head -1 | awk '{ print $2 }')
orders=$(echo "$orders" | awk -v own="$own" '$2 == own { print $1 }' | tr '\n' ' ')
echo "orders: $orders"
[ "$orders" = "KDMSelectUnits KDMRemoveUnitFromSelectedGroup KDMSavedGroupCreate KDMRemoveUnitFromSelectedGroup \
KDMSavedGroupSelect KDMPathTo KDMSelectUnits KDMImproveUnit KDMRemoveImprovement KDMImproveUnit " ] ||
  fail "the orders are not the box, the icon bar's, the mini-map's and the improvement button's"
refusals=$(grep -c "KDUIFMainGame: a game message for 3000 ms: No further improvement" "$log" || true)
[ "$refusals" -eq 1 ] || fail "the refusal was shown $refusals times, not once for three seconds"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the shots do not show what the controls did"
from screenshots import ink, load, unit_points
shots = [load("KD%03d.bmp" % i) for i in range(8)]
before, box, walking, hover, bar, cancelled, refused, faded = shots
s = 1.28
left, top, width, height = 170 * s + 2, 556 * s + 2, 460 * s - 4, 40 * s - 4
def slot_colours(shot, slot):
    a, b = int(left + int(width * slot / 30)), int(left + int(width * (slot + 1) / 30))
    points = [shot[2](x, y) for y in range(int(top), int(top + height)) for x in range(a, b)]
    green = sum(1 for r, g, b in points if g > 200 and r < 60 and b < 60)
    red = sum(1 for r, g, b in points if r > 200 and g < 60 and b < 60)
    return green, red
# Four icons with full green bars, and nothing after them.
colours = [slot_colours(box, slot) for slot in range(8)]
print("icon bar slots (green, red)", colours)
assert all(g >= 20 and r == 0 for g, r in colours[:4]), colours
assert all(g == 0 for g, r in colours[4:]), colours
# The soldiers have left where they stood.
soldiers = (740, 230, 260, 190)
print("soldiers' points before and while walking", unit_points(before, soldiers), unit_points(walking, soldiers))
assert unit_points(before, soldiers) > 2 * unit_points(walking, soldiers) + 500
# The help line expanded the improvement's text when the pointer came.
strip = (217, 684, 807, 26)
changed = sum(a != b for a, b in zip(ink(walking, *strip), ink(hover, *strip)))
print("help line points changed", changed)
assert changed > 60
# The portrait's improvement bar: yellow over the portrait, gone once
# cancelled.
def yellow(shot):
    return sum(1 for y in range(597, 656) for x in range(951, 1010)
               for r, g, b in [shot[2](x, y)] if r - b > 60 and g - b > 60)
print("portrait's yellow points, bought and cancelled", yellow(bar), yellow(cancelled))
assert yellow(bar) > 100 and yellow(cancelled) < 20
# The refusal in the message lines, then faded away.
lines = (8, 38, 630, 134)
shown, after = sum(ink(refused, *lines)), sum(ink(faded, *lines))
print("message lines' points, refused and later", shown, after)
assert shown > 100 and after < shown / 5
PY
echo "1 passed, 0 failed"
