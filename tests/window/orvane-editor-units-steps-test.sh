#!/usr/bin/env bash
# The scenario editor's Units tab in a real window under a virtual X
# server, worked as a designer works it. Player 2's soldiers are listed and
# three placed, player 1 places one of its own; a wagon is placed and a
# soldier set over it rides in it, the tab's status box and cargo list
# showing the wagon and its rider; a stone wall is laid by three clicks and
# a gate set into it. A box takes the three soldiers (the status box shows
# a soldier), a right drag turns them, a double click with Shift held picks
# the group up and a click drops it lower left; a copy begun with the copy
# key and cancelled by a right click leaves the map as it was. The wagon is
# deleted with its rider, player 2's civilization changed, and a quick save
# made; a box over everything and Shift+Delete empty the map, and the quick
# load brings the saved units and civilization back. A chosen storehouse's
# preview follows the cursor and goes with a right click. The program ends
# with 0.
# Usage: orvane-editor-units-steps-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
log=orvane-editor-units-steps-test.log
quick=KDQuickSave.scn
cleanup() { jobs -p | xargs -r kill 2>/dev/null || true; rm -f KD[0-9][0-9][0-9].bmp "$quick" units-cue-*; }
cleanup
trap cleanup EXIT
rm -f "$log"
# cue <log text> <count> <file>: makes the file once the log shows the text
# that many times, for the input script's wait steps.
cue() {
  (python3 "$here/logcue.py" "$log" "$1" "$2"; : >"$3") &
}
for i in 1 2 3 4 5; do cue "the placement ghost of class" "$i" "units-cue-ghost-$i"; done
# stills: the script's cues for a still picture, in order. The script has
# drawn two frames since its last step when it logs that it waits for the
# cue; if a batch of newly seen units was fading in by then, the cue waits
# for the batch's end. Units fade in over half a second of the clock, so a
# shot taken at once could catch them half shown.
stills() {
  local still=0 at fading
  while [ "$still" -lt "$(grep -c "wait units-cue-still-" "$script")" ]; do
    until at=$(grep -n -m 1 -E "waits for units-cue-still-$still\$" "$log" 2>/dev/null | cut -d: -f1); [ -n "$at" ]; do
      sleep 0.05
    done
    fading=$(head -n "$at" "$log" | grep -n -E "KDRenderObject: ([0-9]+ newly seen records fade in|every record is fully shown)" | tail -n 1 || true)
    if [ "${fading%fade in}" != "$fading" ]; then
      until tail -n +"${fading%%:*}" "$log" | grep -q -F "KDRenderObject: every record is fully shown"; do sleep 0.05; done
    fi
    : >"units-cue-still-$still"
    still=$((still + 1))
  done
}
stills &
status=0
timeout -k 20 300 ./orvane -scenarioeditor -inputscript "$script" >"$log" 2>&1 || status=$?
fail() { echo "$1"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
[ -f "$quick" ] || fail "the quick save wrote no $quick"
for i in $(seq 0 14); do name=$(printf 'KD%03d.bmp' "$i"); [ -f "$name" ] || fail "no $name"; done
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the Units tab's work"
from screenshots import load, pixels, text, alike, stone, PANEL_GAP
(listed, placed, loaded, walled, gated, boxed, turned, moved, copied,
 deleted, changed, emptied, reloaded, previewed, ended) = [load("KD%03d.bmp" % i) for i in range(15)]
assert (listed[0], listed[1]) == (1024, 768), (listed[0], listed[1])
def navy(shot, left, top, width, height):
    # Player 2's units are drawn dark blue, player 1's grey; the ground is green.
    return sum(1 for (r, g, b) in pixels(shot, left, top, width, height) if max(r, g, b) < 90 and b > r + 15 and b > g + 15)
def grey(shot, left, top, width, height):
    return sum(1 for (r, g, b) in pixels(shot, left, top, width, height)
               if 30 < max(r, g, b) < 110 and max(r, g, b) - min(r, g, b) < 20)
def writing(shot, left, top, width, height):
    return sum(text(shot, left, top, width, height))
view = (288, 0, 736, 560)
soldiers = (370, 30, 200, 100)     # where player 2's three soldiers stand first
own = (880, 30, 110, 100)          # player 1's soldier
wagon = (680, 85, 70, 100)
dropped = (380, 330, 260, 100)     # lower left, where the group is dropped
middle = (640, 320, 140, 100)      # the wall's middle, where the gate goes
status = (371, 568, 200, 16)       # the status box's name
cargo = (6, 568, 270, 16)          # the cargo list's first line
civilization = (146, 460, 130, 16)
# The soldiers' type lists six classes, 18 pixels apart from y 46, and no seventh.
lines = [writing(listed, 6, 46 + 18 * i, 200, 16) for i in range(7)]
assert all(n > 20 for n in lines[:6]) and lines[6] == 0, ("not six classes listed", lines)
# The tab's stone panel picture lies behind its controls, from the first shot on.
assert stone(listed, *PANEL_GAP) > 1000 and stone(changed, *PANEL_GAP) > 1000, \
    ("no panel picture behind the tab", stone(listed, *PANEL_GAP), stone(changed, *PANEL_GAP))
assert navy(listed, *view) == 0, "units stand on the new map"
assert navy(placed, *soldiers) > 2000, ("player 2 placed no soldiers", navy(placed, *soldiers))
assert grey(placed, *own) > 1000 and navy(placed, *own) < 50, "player 1's soldier is not its own"
# The wagon stands, is selected with its rider in the cargo list, and the
# status box names it.
assert navy(loaded, *wagon) > 800, "no wagon was placed"
assert writing(loaded, *status) > 20 and writing(loaded, *cargo) > 20, "the wagon's status and cargo do not show"
assert writing(placed, *status) == 0 and writing(placed, *cargo) == 0, "status or cargo shown with nothing selected"
assert navy(walled, *view) - navy(loaded, *view) > 8000, "no wall was laid"
assert navy(gated, *middle) != navy(walled, *middle), "no gate was set into the wall"
# The box takes the soldiers: the status box names one, and no cargo shows.
assert writing(boxed, *status) > 20 and writing(boxed, *cargo) == 0, "the box selected no soldier"
assert navy(turned, *soldiers) != navy(boxed, *soldiers) and navy(turned, *soldiers) > 1500, "the right drag turned nothing"
assert navy(moved, *soldiers) == 0 and navy(moved, *dropped) > 1500, "the group was not moved"
assert navy(turned, *dropped) < 300, navy(turned, *dropped)
# A copy cancelled: the map as before it.
assert abs(navy(copied, *view) - navy(moved, *view)) < 200, (navy(copied, *view), navy(moved, *view))
assert abs(navy(copied, *dropped) - navy(moved, *dropped)) < 100, (navy(copied, *dropped), navy(moved, *dropped))
assert navy(deleted, *wagon) == 0 and navy(copied, *wagon) > 800, "the wagon was not deleted"
assert writing(deleted, *cargo) == 0, "the deleted wagon's rider is still listed"
assert not alike(deleted, changed, *civilization), "the civilization did not change"
assert navy(emptied, *view) == 0 and grey(emptied, *own) < 50, "Shift+Delete left units"
assert navy(reloaded, *view) > 5000, "the quick load brought no units back"
assert alike(changed, reloaded, *civilization), "the quick load lost player 2's civilization"
def changes(a, b, left, top, width, height):
    return sum(1 for y in range(top, top + height) for x in range(left, left + width)
               if sum(abs(p - q) for p, q in zip(a[2](x, y), b[2](x, y))) > 60)
# The preview stands under the cursor and nowhere else; the right click takes it away.
assert changes(reloaded, previewed, 770, 60, 100, 110) > 500, "no preview under the cursor"
assert changes(reloaded, previewed, *view) - changes(reloaded, previewed, 770, 60, 100, 110) < 100, "the preview changed the view elsewhere"
assert changes(reloaded, ended, *view) == 0, "the preview stayed after the right click"
PY
echo "1 passed, 0 failed"
