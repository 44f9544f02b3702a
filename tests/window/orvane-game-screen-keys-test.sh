#!/usr/bin/env bash
# The game screen's keys as a person presses them, through the window
# system and SDL, under a virtual X server, in the sample scenario "Vale"
# (a town centre and a citizen on a 64 x 64 map) started from the scenario
# list: the town-centre key selects and centres, Ctrl+1 saves that
# selection, a click on open ground clears it and 1 twice recalls the group
# and centres the camera on it; the special-action key rings the town
# centre's bell (a research order); keypad plus raises the speed; the flare
# key enters pointer mode 18 and Escape leaves it; the left and the right
# Shift key each enter and leave Shift mode; F6 turns the camera with its
# notice; Pause holds the game.
# The message log (ORVANE_MESSAGE_LOG) must show the orders in that order,
# the interface log the map's size, the centring and mode 18 entered and
# left, and the shot the paused notice, the resource and population labels
# and the F6 notice in the message column; a second shot after Pause again
# and the notice's 10 s shows neither notice. A flare sent by a click on
# the minimap in flare mode shows its notice's amber ping ring there.
# Usage: orvane-game-screen-keys-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
template="$2"
log=orvane-game-screen-keys-test.log
cue=orvane-game-screen-keys.cue
config=$(mktemp -d)
script=$(mktemp)
pid=""
watcher=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
  [ -n "$watcher" ] && kill "$watcher" 2>/dev/null || true
  rm -rf "$config"; rm -f "$cue" keys-cue-brief KD[0-9][0-9][0-9].bmp "$script"
}
cleanup
trap cleanup EXIT
fail() { echo "$1"; cat "$log"; exit 1; }
. "$here/orvane-own-settings.sh"
vale_script "$template" "$script"
rm -f "$log"
# A locked view would also turn without notice.
own_settings "$config" 'dword	Graphics Quality	50' 'dword	Model Detail	0'
export ORVANE_MESSAGE_LOG=1

# The scenario's information screen opens over the game: the script's Back
# waits for this cue.
(python3 "$here/logcue.py" "$log" "KDShowScenarioInformation: the scenario's information opens over its game"; sleep 0.5; : >keys-cue-brief) &
watcher=$!
./orvane -inputscript "$script" >"$log" 2>&1 &
pid=$!
# The script's own shot, taken once Back has closed the information screen.
for _ in $(seq 1 900); do
  [ -f KD000.bmp ] && [ "$(stat -c %s KD000.bmp)" -gt 54 ] && break
  kill -0 "$pid" 2>/dev/null || fail "orvane ended before the game showed"
  sleep 0.2
done
[ -f KD000.bmp ] || fail "the game did not show"
grep -q "KDUserInterface: the game begins" "$log" || fail "the game did not begin"
grep -q 'KDMStartLoading: the scenario "Vale.scn" loads on this machine' "$log" || fail "Vale was not started"
sleep 1
window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1 || true)
[ -n "$window" ] || fail "no window"
xdotool windowfocus --sync "$window" || true
press() { xdotool key --delay 80 "$@"; sleep 0.8; }
shots=1
shoot() {
  xdotool key Print
  local shot
  shot=$(printf 'KD%03d.bmp' "$shots")
  for _ in $(seq 1 100); do
    [ -f "$shot" ] && [ "$(stat -c %s "$shot")" -gt 54 ] && break
    sleep 0.1
  done
  [ -f "$shot" ] || fail "Print took no $shot"
  shots=$((shots + 1))
  sleep 0.5
}
press h
press ctrl+1
xdotool mousemove 150 250 click 1
sleep 0.8
# Within the double-press time: a recall, then a recall that centres.
xdotool key --delay 150 1 1
sleep 0.8
# The town centre, selected again, offers its bell: the special-action key
# rings it.
press x
press KP_Add
press alt+f
press Escape
# The right Shift key by its key code (62 in the virtual server's standard
# layout): by name the tool would hold the left one with it.
press Shift_L
press 62
press F6
press Pause
shoot
press Pause
sleep 11
shoot
# A flare on the minimap's centre: the flare key, then a click there. The
# flare's notice pings the minimap with an amber ring, drawn over the
# flare's own blink; shots once the flare's message has run, until one
# shows the ring.
press alt+f
xdotool mousemove 917 712 click 1
for _ in $(seq 1 300); do
  grep -q "KDMSendFlare from player" "$log" && break
  sleep 0.1
done
grep -q "KDMSendFlare from player" "$log" || fail "the click on the minimap sent no flare"
amber() {
  PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - "$1" <<'PY'
import sys
from screenshots import load, pixels
shot = load(sys.argv[1])
# The ring's amber (255, 191, 25) near the minimap's centre, unlike the
# land, the view frame's white dots and the flare's red and white.
print(sum(1 for (r, g, b) in pixels(shot, 897, 692, 41, 41) if r > 200 and 150 < g < 225 and b < 80))
PY
}
before=$(amber KD002.bmp)
[ "$before" -lt 5 ] || fail "the minimap showed amber before the flare ($before)"
pinged=0
for _ in 1 2 3 4 5; do
  sleep 0.5
  shoot
  count=$(amber "$(printf 'KD%03d.bmp' $((shots - 1)))")
  echo "amber points near the flare: $count"
  if [ "$count" -ge 12 ]; then pinged=1; break; fi
done
[ "$pinged" -eq 1 ] || fail "the flare's ping did not show on the minimap"
touch "$cue"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "orvane ended with $status"
grep -q "hot keys saved" "$log" || fail "the program did not end through its own shutdown"

# The orders in the order the keys gave them, as every machine runs them.
orders=$(grep -o "KDPhysics: message [0-9]* [A-Za-z]*" "$log" | awk '{ print $3 }' | tr '\n' ' ')
echo "orders: $orders"
echo " $orders" | grep -Eq " 72 131 75 132 132 132 .*95 " || fail "the selection, group and speed orders are missing or out of order"
echo " $orders" | grep -Eq " 136 137 136 137 " || fail "the two Shift keys did not each enter and leave Shift mode"
grep -q "KDMGameSpeed from player" "$log" || fail "no KDMGameSpeed"
grep -q "KDUIEHKUnitSelection: the camera centres on unit" "$log" || fail "the town-centre key did not centre the camera"
# The second press of 1 recalls with the centre flag: the sending machine
# centres its camera as it sends, before the turn comes back.
grep -Eq "KDMSavedGroupSelect: group [0-9]+, the camera centres on unit" "$log" || fail "the recall pressed twice did not centre the camera"
entered=$(grep -n "KDUIFMainGame: pointer mode 18 (was 0)" "$log" | head -1 | cut -d: -f1)
left=$(grep -n "KDUIFMainGame: pointer mode 0 (was 18)" "$log" | head -1 | cut -d: -f1)
[ -n "$entered" ] && [ -n "$left" ] && [ "$left" -gt "$entered" ] || fail "mode 18 was not entered and then left"
grep -q "KDUserInterface: its map is 64 x 64 tiles" "$log" || fail "the game's map is not the 64 x 64 of Vale"
grep -q "KDMResearchTechnology: player 1 queues 1 of 1009" "$log" || fail "the special-action key did not ring the bell"

PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the status and the notices"
from screenshots import load, pixels
held, running = load("KD001.bmp"), load("KD002.bmp")
s = held[0] / 800.0
def box(x, y, w, h):
    return int(x * s), int(y * s), int(w * s), int(h * s)
def light(shot, rect):
    # The labels' letters: pale in every channel, unlike the sand, the
    # water and the panels they lie on.
    return sum(min(p) > 190 for p in pixels(shot, *rect))
resources = box(4, 2, 218, 16)      # the five resource buttons
population = box(224, 4, 46, 14)    # label 24
paused = box(250, 150, 300, 20)     # label 13
column = box(6, 105, 500, 30)       # the two newest message lines, 388 and 389
def changed(rect):
    # The message lines lie over the map, whose sand is as pale as their
    # letters: what the notice adds is told by the points that differ
    # between the two shots of the same unmoved view.
    return sum(max(abs(a - b) for a, b in zip(p, q)) > 80
               for p, q in zip(pixels(held, *rect), pixels(running, *rect)))
counts = {name: (light(held, rect), light(running, rect)) for name, rect in
          (("resources", resources), ("population", population), ("paused", paused), ("F6 notice", column))}
counts["F6 notice changed"] = changed(column)
print(counts)
assert counts["resources"][0] > 40, ("no resource counts", counts)
# "0/0" in the small font over the dark sky: a few pale points.
assert counts["population"][0] >= 3, ("no population label", counts)
assert counts["paused"][0] > counts["paused"][1] + 60, ("no paused notice, or it stayed", counts)
assert counts["F6 notice changed"] > 40 and counts["F6 notice"][0] > counts["F6 notice"][1], ("no F6 notice, or it stayed", counts)
PY
echo "1 passed, 0 failed"
