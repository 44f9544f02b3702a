#!/usr/bin/env bash
# The orders sample ("Pass": a person and a computer player) in a real
# window under a virtual X server, hosted from the command line and started
# from the set-up lobby by its host alone, played twice. Its start trigger
# musters the person's guards in area A and a drawn number of the
# computer's raiders, marches the guards to area B, gives the computer a
# target at A and a group of its raiders and scouts, hands one soldier to
# the person, turns the scouts and shares the computer's sight with the
# person; 10 s in the guards are sent on to the computer's camp, far from
# A; 30 s in the computer's group comes into A; 36 s in the raiders and
# scouts fall. The shots show the guards in A and B empty, then the guards
# in B, then the computer's group in A while the guards are away at the
# camp; the view looks at the middle of the map, between A and B. The seed
# is the headless orders game's, which plays as this window game does. The
# log names every order once with its tick. Both runs take one fixed seed: the second
# gives the same checksum at every turn and runs its effects on the same
# ticks with the same generator states, up to the end cue at turn 760 (the
# quit that follows lands on whichever turn the window's timing gives it).
# Usage: orvane-scenario-orders-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
template="$2"
log=orvane-scenario-orders-test.log
cues="$(mktemp -d)"
script="$cues/orders.script"
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -rf "$cues"
  rm -f KD[0-9][0-9][0-9].bmp effects-1 effects-2 turns-1 turns-2
}
trap cleanup EXIT
fail() { echo "$1"; cat "$log"; exit 1; }
[ -f data/Scenarios/Pass.scn ] || { echo "the orders sample was not compiled"; exit 1; }
# The list shows the compiled samples sorted by name, a line of 18 pixels
# from 86: Pass's row follows whichever other samples there are.
index=$(cd "$here/../../data/scenarios" && LC_ALL=C ls -1 -- *.txt | sed 's/\.txt$//' | grep -n -x Pass | cut -d: -f1)
[ -n "$index" ] || { echo "no source of the orders sample"; exit 1; }
sed -e "s|@CUES@|$cues|g" -e "s|@ROW@|$((86 + 18 * (index - 1)))|g" "$template" >"$script"
# A free loopback port: other games may be hosted on this machine at once.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
effect() { printf 'KDScenarioManager: effect %s "%s" runs' "$1" "$2"; }
turn() { printf 'KDPhysics: turn %s after' "$1"; }
# cue <log text> <seconds> <name>: makes the cue file that long after the
# log first shows the text, for the input script's wait steps.
cue() {
  (python3 "$here/logcue.py" "$log" "$1"; sleep "$2"; : >"$cues/$3") &
}
# One game: the shots and the effect lines, kept in effects-<n>.
run() {
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -f KD[0-9][0-9][0-9].bmp "$log"
  find "$cues" -type f ! -name orders.script -delete
  cue "KDAJoinOrHostAGame: hosting on port $port" 1.0 lobby
  cue "KDAJoinOrHostAGame: hosting on port $port" 2.0 list
  cue "KDAJoinOrHostAGame: hosting on port $port" 3.5 start
  cue "KDShowScenarioInformation: the scenario's information opens over its game" 0.5 brief
  cue "$(turn 10)" 0 mustered
  cue "$(turn 160)" 0 marched
  cue "$(turn 600)" 0 raided
  cue "$(turn 760)" 0 end
  status=0
  ORVANE_GAME_SEED=23 ORVANE_GAME_PORT=$port ORVANE_TURN_LOG=1 timeout -k 20 240 ./orvane -hostgame Pass -playername Marshal -pid 1 -pass 1 \
    -inputscript "$script" >"$log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "run $1: orvane ended with $status"
  grep -q "KDMStartLoading: 1 humans, seed 23$" "$log" || fail "run $1: the host did not start the game from the lobby"
  for shot in KD000.bmp KD001.bmp KD002.bmp; do [ -f "$shot" ] || fail "run $1: no $shot"; done
  grep -q "hot keys saved" "$log" || fail "run $1: the program did not end through its own shutdown"
  for name in "1 Muster" "2 Raise raiders" "3 Raise scouts" "4 Raise turncoat" "5 March to B" "6 Storm the camp" \
    "7 Target A" "8 Raid group" "9 War band" "10 Defect" "11 Face east" "12 Rout" "13 Rout scouts" "14 Orders" "15 Watch the pass"; do
    [ "$(grep -c -F "$(effect "${name%% *}" "${name#* }")" "$log")" -eq 1 ] || fail "run $1: effect $name did not run once"
  done
  grep -F "KDScenarioManager: effect " "$log" >"effects-$1"
  # Every turn up to the end cue, with its checksum.
  grep -E '^KDPhysics: turn [0-9]+ after tick [0-9]+ checksum [0-9]+$' "$log" |
    awk '$3 <= 760' >"turns-$1"
  [ "$(wc -l <"turns-$1")" -ge 760 ] || fail "run $1: fewer than 760 turns logged"
  PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "run $1: the screenshots do not show the orders"
from screenshots import load, unit_points
mustered, marched, raided = load("KD000.bmp"), load("KD001.bmp"), load("KD002.bmp")
# The view looks at the middle of the map: area A (33..37) shows right of
# the middle, area B (27..31) left of it. The guards are dark over the
# grass (the small bar left below the middle is not counted).
A, B = (660, 150, 364, 410), (250, 150, 370, 390)
# A soldier covers some two thousand points of the window; the guards in B
# may stand behind one another.
assert unit_points(mustered, A) > 4000, ("no guards mustered in area A", unit_points(mustered, A))
assert unit_points(mustered, B) < 300, ("units in area B before the march", unit_points(mustered, B))
assert unit_points(marched, B) > 2000, ("no guards in area B", unit_points(marched, B))
# 30 s in, the guards are away at the camp and the computer's soldiers
# stand in A.
assert unit_points(raided, A) > 2000, ("no computer soldiers in area A", unit_points(raided, A))
PY
}
run 1
run 2
cmp -s effects-1 effects-2 || { diff effects-1 effects-2; fail "the effects came on other ticks in the second run"; }
cmp -s turns-1 turns-2 || { diff turns-1 turns-2 | head -20; fail "the second run's checksums differ"; }
echo "1 passed, 0 failed"
