#!/usr/bin/env bash
# The game form played through the window system: the saddle sample
# ("Yarrow": three soldiers of the person's at the foot of a pass on a
# 64 x 64 map) hosted from the command line and started from the set-up
# lobby, then scripted mouse input as a person gives it. A box drawn round
# the soldiers selects them; a right click sends them below the saddle; a
# right click on the mini-map with Shift held queues a second walk far
# west; both buttons held while the pointer moves turn the camera and send
# nothing. The message log names the selection and the two walks, in that
# order and nothing else; the interface log shows mouse look on and off;
# the first shot shows the mini-map's two marks where the walks lead, the
# second the soldiers walking, no longer at the foot of the pass. The
# program ends through its own shutdown, leaking nothing.
# Usage: orvane-game-form-orders-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
template="$2"
log=orvane-game-form-orders-test.log
cues="$(mktemp -d)"
script="$cues/orders.script"
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -rf "$cues"
  rm -f KD[0-9][0-9][0-9].bmp
}
trap cleanup EXIT
fail() { echo "$1"; cat "$log"; exit 1; }
[ -f data/Scenarios/Yarrow.scn ] || { echo "the saddle sample was not compiled"; exit 1; }
# The list shows the compiled samples sorted by name, a line of 18 pixels
# from 86: Yarrow's row follows whichever other samples there are.
index=$(cd "$here/../../data/scenarios" && LC_ALL=C ls -1 -- *.txt | sed 's/\.txt$//' | grep -n -x Yarrow | cut -d: -f1)
[ -n "$index" ] || { echo "no source of the saddle sample"; exit 1; }
sed -e "s|@CUES@|$cues|g" -e "s|@ROW@|$((86 + 18 * (index - 1)))|g" "$template" >"$script"
# A free loopback port: other games may be hosted on this machine at once.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# cue <log text> <seconds> <name> [<count>]: makes the cue file that long
# after the log shows the text on <count> lines (1 unless given), for the
# input script's wait steps.
cue() {
  (python3 "$here/logcue.py" "$log" "$1" "${4:-1}"; sleep "$2"; : >"$cues/$3") &
}
rm -f KD[0-9][0-9][0-9].bmp "$log"
cue "KDAJoinOrHostAGame: hosting on port $port" 1.0 lobby
cue "KDAJoinOrHostAGame: hosting on port $port" 2.0 list
cue "KDAJoinOrHostAGame: hosting on port $port" 3.5 start
cue "KDShowScenarioInformation: the scenario's information opens over its game" 0.5 brief
cue "KDPhysics: turn 40 after" 0.5 ready
cue "KDPhysics: message " 0.3 selected
# The marks are rebuilt five times a second once the second walk is queued.
cue "KDMPathTo from player" 1.0 queued 2
cue "KDUIFMainGame: mouse look off" 8.0 walking
cue "KDUIFMainGame: mouse look off" 9.5 end
status=0
# The leak check runs at the program's exit. The window system's own
# libraries keep a few blocks of theirs to the end; those are let be, while
# a block the game made and lost fails the run. A leak report ends the
# program with 23, any other error with its own code.
ORVANE_GAME_SEED=4242 ORVANE_GAME_PORT=$port ORVANE_TURN_LOG=1 ORVANE_MESSAGE_LOG=1 \
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=exitcode=23 timeout -k 20 180 \
  ./orvane -hostgame Yarrow -playername Ilse -pid 1 -pass 1 -inputscript "$script" >"$log" 2>&1 || status=$?
if [ "$status" -eq 23 ] && grep -q "LeakSanitizer: detected memory leaks" "$log"; then
  ORVANE_ROOT="$(cd "$here/../.." && pwd)" python3 - "$log" <<'PY' || fail "the game leaked memory of its own"
import os, re, sys
root = os.environ["ORVANE_ROOT"]
report = open(sys.argv[1], errors="replace").read().split("LeakSanitizer: detected memory leaks", 1)[1]
# A direct leak is ours when a frame past the allocator's lies in the
# game's sources or the libraries built from them.
ours = []
for block in re.split(r"\n(?=(?:Direct|Indirect) leak of )", report):
    frames = [line for line in block.splitlines() if re.match(r"\s+#\d+ ", line)]
    if block.startswith("Direct") and any(root in frame for frame in frames[1:]):
        ours.append(block.strip())
if ours:
    print("\n\n".join(ours))
    sys.exit(1)
PY
  status=0
fi
[ "$status" -eq 0 ] || fail "orvane ended with $status"
grep -q "hot keys saved" "$log" || fail "the program did not end through its own shutdown"
[ -f KD000.bmp ] && [ -f KD001.bmp ] || fail "the two screenshots were not taken"
orders=$(grep -o "KDPhysics: message [0-9]* [A-Za-z]*" "$log" | awk '{ print $4 }' | tr '\n' ' ')
echo "orders: $orders"
[ "$orders" = "KDMSelectUnits KDMPathTo KDMPathTo " ] || fail "the orders are not the selection and the two walks"
on=$(grep -n "KDUIFMainGame: mouse look on" "$log" | head -1 | cut -d: -f1)
off=$(grep -n "KDUIFMainGame: mouse look off" "$log" | head -1 | cut -d: -f1)
[ -n "$on" ] && [ -n "$off" ] && [ "$off" -gt "$on" ] || fail "both buttons did not turn mouse look on and off"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the mini-map does not mark where the two walks lead"
from screenshots import load
shot = load("KD000.bmp")
# The mini-map fills (868, 664)-(968, 764); a mark is a yellow square on a
# dark rim. Yellow points that touch are one mark.
yellow = lambda r, g, b: r > 200 and 150 < g < 240 and b < 80
left = {(x, y) for y in range(655, 768) for x in range(860, 975) if yellow(*shot[2](x, y))}
marks = []
while left:
    todo = [left.pop()]
    mark = set(todo)
    while todo:
        x, y = todo.pop()
        for point in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            if point in left:
                left.remove(point)
                mark.add(point)
                todo.append(point)
    marks.append(mark)
assert len(marks) == 2, ("marks on the mini-map", [sorted(m)[0] for m in marks])
(ax, ay), (bx, by) = [(sum(p[0] for p in m) / len(m), sum(p[1] for p in m) / len(m)) for m in marks]
# The second walk ends far west of the first: the marks lie well apart.
assert abs(ax - bx) > 10, ("marks too close", ax, bx)
PY
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the shot does not show the soldiers on their way"
from screenshots import load, unit_points
shot = load("KD001.bmp")
# The view still looks at the middle of the map, turned a little: the foot
# of the pass (area A) shows right of the middle, the saddle left of it. A
# soldier covers some two thousand points; the three have left the foot.
A, West = (660, 280, 364, 250), (0, 100, 660, 480)
assert unit_points(shot, A) < 300, ("soldiers left at the foot of the pass", unit_points(shot, A))
assert unit_points(shot, West) > 2000, ("no soldiers on their way west", unit_points(shot, West))
PY
echo "1 passed, 0 failed"
