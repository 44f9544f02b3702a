#!/usr/bin/env bash
# The scenario editor's Map and Elevation tabs in a real window under a
# virtual X server. A blank map 64 wide from the sample elevation map Ridge
# with typed depths and heights is 64 x 32 with ground from -2 to 3 and a
# sea the shot shows; a fine stroke at sea level cuts a channel of water and
# changes nothing far off; a right-drag up raises the sea's ground out of
# the water; the Terrain tab's list scrolls to its sixth line and chooses
# it; a random map made twice from one typed seed is the same map both
# times, in the log's checksum and on the screen. The program ends with 0.
# Usage: orvane-editor-map-elevation-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
log=orvane-editor-map-elevation-test.log
cleanup() { rm -f KD[0-9][0-9][0-9].bmp; }
cleanup
trap cleanup EXIT
status=0
timeout -k 20 200 ./orvane -scenarioeditor -inputscript "$script" >"$log" 2>&1 || status=$?
fail() { echo "$1"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
for i in $(seq 0 6); do name=$(printf 'KD%03d.bmp' "$i"); [ -f "$name" ] || fail "no $name"; done
mapfile -t maps < <(grep -o 'KDSEShowNewMap: .*' "$log" || true)
[ "${#maps[@]}" -eq 3 ] || fail "not three new maps in the log: ${#maps[@]}"
case "${maps[0]}" in
  "KDSEShowNewMap: a new map 64 x 32, ground -2.00 to 3.00, "*) ;;
  *) fail "the blank map is not the shaped one: ${maps[0]}" ;;
esac
case "${maps[1]}" in
  "KDSEShowNewMap: a new map 48 x 48, "*) ;;
  *) fail "the random map is not the smallest size: ${maps[1]}" ;;
esac
[ "${maps[1]}" = "${maps[2]}" ] || fail "one seed gave two maps: ${maps[1]} / ${maps[2]}"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the tabs' work"
from screenshots import load, pixels, ink
blank, stroked, dragged, listed, woodland, first, second = [load("KD%03d.bmp" % i) for i in range(7)]
assert (blank[0], blank[1]) == (1024, 768), (blank[0], blank[1])
def changed(a, b, left, top, width, height):
    return sum(1 for y in range(top, top + height, 2) for x in range(left, left + width, 2)
               if sum(abs(p - q) for p, q in zip(a[2](x, y), b[2](x, y))) > 60)
def water(shot, left, top, width, height):
    # The sea is drawn blue. Shallow water carries the shore's foam, white
    # up to 0.6 and pulsing with time, which pales it toward blue-grey: at
    # its whitest the sea still has blue 30 above red and 14 above green,
    # while ground is green or brown.
    return sum(1 for (r, g, b) in pixels(shot, left, top, width, height) if b > r + 20 and b > g + 5)
# The shaped map's sea lies at the view's upper left.
assert water(blank, 0, 0, 600, 300) > 20000, ("no sea on the shaped map", water(blank, 0, 0, 600, 300))
# The stroke along y 300 cut a channel of water there and changed nothing
# at the view's bottom.
band = (0, 250, 1024, 150)
assert water(stroked, *band) > water(blank, *band) + 30000, ("no channel", water(blank, *band), water(stroked, *band))
assert changed(blank, stroked, 0, 440, 1024, 110) == 0, "the stroke changed ground far from it"
# The right-drag up from (120, 240) raised the sea there out of the water
# and left the land at the upper right as it was.
near = (0, 0, 300, 300)
assert water(dragged, *near) * 3 < water(stroked, *near), ("the drag raised no ground", water(stroked, *near), water(dragged, *near))
assert changed(stroked, dragged, 600, 0, 424, 200) == 0, "the drag changed ground far from it"
# The terrain list's lines, 18 pixels apart from y 606: after the scroll
# each row shows the name the row below showed, and the last row is chosen.
def row(shot, line):
    return ink(shot, 555, 606 + 18 * line, 150, 16)
def same(a, b):
    return sum(x != y for x, y in zip(a, b)) <= 2 + 0.2 * max(sum(a), sum(b))
def chosen(shot, line):
    r, g, b = shot[2](700, 615 + 18 * line)
    return b > r + 30 and b > g + 30
assert chosen(listed, 0) and not chosen(listed, 4), "the list did not start on its first line"
assert all(same(row(woodland, i), row(listed, i + 1)) for i in range(4)), "the list did not scroll by a line"
assert not same(row(woodland, 4), row(listed, 4)) and sum(row(woodland, 4)) > 20, "no sixth line came into view"
assert chosen(woodland, 4) and not chosen(woodland, 3), "the sixth line was not chosen"
# One seed, one map: the two views agree but for the units' and the
# water's motion.
assert changed(first, second, 0, 0, 1024, 560) < 7000, ("the two random maps look different", changed(first, second, 0, 0, 1024, 560))
PY
echo "1 passed, 0 failed"
