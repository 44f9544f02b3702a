#!/usr/bin/env bash
# The saddle sample ("Yarrow": a person and a computer player) in a real
# window under a virtual X server, hosted from the command line, started
# from the set-up lobby by its host alone and played twice by scripted
# mouse input. Three of the person's soldiers wait in area A; a box drawn
# round them selects them and a right click in area B sends them there.
# The object "At the saddle" counts player 1's soldiers in B; once it finds
# three, the trigger "Held" runs its message, once. The shot taken then
# shows the soldiers in B and none left in A.
#
# Both runs take one fixed seed, but the clicks land on whichever turn the
# window's timing gives them, and the game after them hangs on those turns
# (the soldiers' walk starts at another game time, the gap between the
# selection and the move differs), so the second run is compared on what
# does not: every turn's checksum before the first order of either run,
# and the orders themselves (message kind, class and sender, in turn
# order).
# Usage: orvane-scenario-saddle-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
template="$2"
log=orvane-scenario-saddle-test.log
cues="$(mktemp -d)"
script="$cues/saddle.script"
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -rf "$cues"
  rm -f KD[0-9][0-9][0-9].bmp saddle-before-1 saddle-before-2 saddle-orders-1 saddle-orders-2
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
held='"Saddle held" runs on tick'
# cue <log text> <seconds> <name>: makes the cue file that long after the
# log first shows the text, for the input script's wait steps.
cue() {
  (python3 "$here/logcue.py" "$log" "$1"; sleep "$2"; : >"$cues/$3") &
}
run() {
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -f KD[0-9][0-9][0-9].bmp "$log"
  find "$cues" -type f ! -name saddle.script -delete
  cue "KDAJoinOrHostAGame: hosting on port $port" 1.0 lobby
  cue "KDAJoinOrHostAGame: hosting on port $port" 2.0 list
  cue "KDAJoinOrHostAGame: hosting on port $port" 3.5 start
  cue "KDShowScenarioInformation: the scenario's information opens over its game" 0.5 brief
  cue "KDPhysics: turn 40 after" 0.5 ready
  cue "KDPhysics: message " 0.3 selected
  cue "$held" 0.5 held
  cue "$held" 2.0 end
  status=0
  ORVANE_GAME_SEED=4242 ORVANE_GAME_PORT=$port ORVANE_TURN_LOG=1 ORVANE_MESSAGE_LOG=1 timeout -k 20 240 \
    ./orvane -hostgame Yarrow -playername Ilse -pid 1 -pass 1 -inputscript "$script" >"$log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "run $1: orvane ended with $status"
  grep -q "KDMStartLoading: 1 humans, seed 4242$" "$log" || fail "run $1: the host did not start the game from the lobby"
  [ -f KD000.bmp ] || fail "run $1: no KD000.bmp"
  grep -q "hot keys saved" "$log" || fail "run $1: the program did not end through its own shutdown"
  [ "$(grep -c -F "$held" "$log")" -eq 1 ] || fail "run $1: the trigger's message did not run once"
  # The turns and orders, split at the first order.
  grep -E '^KDPhysics: (turn [0-9]+ after tick [0-9]+ checksum [0-9]+|message [0-9]+ .* from player [0-9]+)$|^KDScenarioManager: effect ' \
    "$log" >"$cues/lines-$1"
  python3 - "$cues/lines-$1" "saddle-before-$1" "saddle-orders-$1" <<'PY' || fail "run $1: the turn log does not show an order before the message"
import re, sys
lines = open(sys.argv[1]).read().splitlines()
turn = re.compile(r"KDPhysics: turn (\d+) after tick \d+ checksum (\d+)$")
first = next(i for i, line in enumerate(lines) if line.startswith("KDPhysics: message "))
held = next(i for i, line in enumerate(lines) if '"Saddle held" runs on tick' in line)
assert first < held, "the message ran before any order"
before = [turn.match(line).group(0) for line in lines[:first] if turn.match(line)]
orders = [re.sub(r"^KDPhysics: message ", "", line) for line in lines if line.startswith("KDPhysics: message ")]
open(sys.argv[2], "w").write("\n".join(before) + "\n")
open(sys.argv[3], "w").write("\n".join(orders) + "\n")
PY
  [ "$(wc -l <"saddle-before-$1")" -ge 40 ] || fail "run $1: fewer than 40 turns before the first order"
  PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "run $1: the screenshot does not show the soldiers on the saddle"
from screenshots import load, unit_points
held = load("KD000.bmp")
# The view looks at the middle of the map: area A (33..37) shows right of
# the middle, area B (27..31) left of it. The soldiers are dark over the
# grass (the small bar left below the middle is not counted).
# Area A's box leaves out the selected soldier's panel above it and the
# small square below it.
A, B = (660, 280, 364, 250), (180, 150, 440, 420)
# A soldier covers some two thousand points of the window; the three may
# stand behind one another.
assert unit_points(held, B) > 2000, ("no soldiers in area B", unit_points(held, B))
assert unit_points(held, A) < 300, ("units left in area A", unit_points(held, A))
PY
}
run 1
run 2
# The turns before the first order: as many as both runs have.
n=$(( $(wc -l <saddle-before-1) < $(wc -l <saddle-before-2) ? $(wc -l <saddle-before-1) : $(wc -l <saddle-before-2) ))
cmp -s <(head -n "$n" saddle-before-1) <(head -n "$n" saddle-before-2) ||
  { diff saddle-before-1 saddle-before-2 | head -20; fail "the second run's checksums before the orders differ"; }
cmp -s saddle-orders-1 saddle-orders-2 || { diff saddle-orders-1 saddle-orders-2; fail "the second run's orders differ"; }
echo "1 passed, 0 failed"
