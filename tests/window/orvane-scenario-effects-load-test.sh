#!/usr/bin/env bash
# The two-human sample scenario ("Mire") saved after its effects and loaded
# again, each run played by two machines over loopback in real windows
# under virtual X servers. The first run plays as the effects run does and,
# once every effect but the victory has run, the host saves with F9 on
# every machine; the game plays on to the victory. Each machine runs from a
# program folder of its own and keeps its own save, as two machines would.
# The second run hosts the saved game from the set-up lobby (game type
# "saved game", its line, Load, Start), the same player joining by address.
# Both machines load their saves with the saved checksum; no effect of the saved game runs again, and the
# victory runs on the tick, at the scenario time and with the synchronized
# generator's state of the first run. Every turn of the loaded game carries
# the same checksum on both machines. The host's loaded game opens on the
# point its view looked at when it saved, the far bank, and its first view
# shows what its shot after the save showed: the same resources and
# population limit in the top bar (the shelter the load sets again counted
# once) and the revealed bank as ground.
# Usage: orvane-scenario-effects-load-test.sh <folder of orvane> <host script of the saving run>
#        <join script of the saving run> <host script of the loading run> <join script of the loading run>
set -euo pipefail
export LC_ALL=C
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/orvane-mire-machines.sh"
cd "$1"
[ -f data/Scenarios/Mire.scn ] || { echo "the sample scenario was not compiled"; exit 1; }
work=$(mktemp -d /tmp/orvane-scenario-effects-load-XXXXXX)
folder="data/Saved Games"
# The saved game is renamed to a name without the stamp of the hour, which
# the test cannot know before the save.
name="Mire Crossing"
saves_before=$(mktemp)
ls "$folder" 2>/dev/null | sort >"$saves_before" || true
mark_shots
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  new_shots | xargs -r rm -f
  # Every save the runs made goes, so that the next run starts from the same folder.
  rm -f "$folder/$name.kds"
  ls "$folder" 2>/dev/null | sort | comm -13 "$saves_before" - | while IFS= read -r theNew; do rm -f "$folder/$theNew"; done
  rm -f "$saves_before" "$shots_before"
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "$1"
  for log in "$work"/*.log; do echo "--- $(basename "$log")"; cat "$log"; done
  exit 1
}
# Both machines log their checksum at every turn, for the comparisons below.
export ORVANE_TURN_LOG=1
# cue <log> <log text> <seconds> <cue file>: makes the cue file that long
# after the log first shows the text.
cue() {
  (python3 "$here/logcue.py" "$1" "$2"; sleep "$3"; : >"$4") &
}
# row_of <folder> <extension> <name>: the window row of a name in the
# lobby's file list, which is sorted by name without regard to case. The
# list's top is at design 60 (77 pixels); its lines are 18 pixels.
row_of() {
  local row
  row=$(ls "$1" | sed -n "s/\\.$2\$//p" | awk '{print tolower($0) "\t" $0}' | sort | cut -f2 | grep -n -x -F "$3" | cut -d: -f1)
  [ -n "$row" ] || return 1
  echo $(( 77 + 18 * (row - 1) + 9 ))
}
# play <run>: the host and the joining machine of one run; the run's
# scripts and cues are ready in $work/<run>.
play() {
  ORVANE_GAME_PORT=$(python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])')
  export ORVANE_GAME_PORT
  mire_machines "$work/$1/host.script" "$work/$1/join.script" "$work/$1-host.log" "$work/$1-join.log" "$work/$1" "the $1 run's" \
    "$joining"
}
# lobby_cues <run> <host log>: the host's steps in the set-up lobby.
lobby_cues() {
  cue "$2" "Online: player 2's profile" 1.0 "$work/$1/cues/joined"
  cue "$2" "Online: player 2's profile" 2.0 "$work/$1/cues/list"
  cue "$2" "Online: player 2's profile" 3.0 "$work/$1/cues/load"
  cue "$2" "Online: player 2's profile" 5.0 "$work/$1/cues/start"
}
# scripts <run> <host script> <join script> <row>
scripts() {
  mkdir -p "$work/$1/cues"
  sed -e "s|@CUES@|$work/$1/cues|g" -e "s|@ROW@|$4|g" "$2" >"$work/$1/host.script"
  sed -e "s|@CUES@|$work/$1/cues|g" "$3" >"$work/$1/join.script"
  : >"$work/$1-host.log"
  : >"$work/$1-join.log"
}
effects() { grep -F 'KDScenarioManager: effect ' "$1" | sed 's/^.*KDScenarioManager/KDScenarioManager/' || true; }
sums() { grep -o 'KDPhysics: turn [0-9]* after tick [0-9]* checksum [0-9]*' "$1" | awk '{print $3, $6, $8}' | sort -k1,1 || true; }

# The joining machine's program folder, which keeps its saves from one run to the next.
joining="$work/joining"
machine_folder "$joining"

# The saving run.
scenario_row=$(row_of "$here/../../data/scenarios" txt Mire) || { echo "no Mire among the sample scenarios"; exit 1; }
scripts save "$2" "$3" "$scenario_row"
lobby_cues save "$work/save-host.log"
cue "$work/save-host.log" "KDShowScenarioInformation: the scenario's information opens over its game" 0.5 "$work/save/cues/host-brief"
cue "$work/save-join.log" "KDShowScenarioInformation: the scenario's information opens over its game" 0.5 "$work/save/cues/join-brief"
cue "$work/save-host.log" "$(effect 13 "New hint")" 1.0 "$work/save/cues/save"
cue "$work/save-host.log" "KDUIEMGInGameLoadAndSave: every machine saved" 0.5 "$work/save/cues/saved"
cue "$work/save-host.log" "$(effect 14 Win)" 3.0 "$work/save/cues/end"
play save
saved=$(grep -m1 -F 'KDUIEMGInGameLoadAndSave: every machine saved' "$work/save-host.log") || fail "F9 saved nothing"
saved=${saved#*saved \"}
saved=${saved%\"}
for machine_saves in "$folder" "$joining/$folder"; do
  [ -f "$machine_saves/$saved" ] || fail "no \"$saved\" in $machine_saves"
  mv "$machine_saves/$saved" "$machine_saves/$name.kds"
done
mapfile -t shots < <(new_shots)
[ "${#shots[@]}" -eq 1 ] || fail "the saving run's host took ${#shots[@]} shots, not 1"
cp "${shots[0]}" "$work/saved.bmp"
rm -f "${shots[0]}"

# The loading run.
saved_row=$(row_of "$folder" kds "$name") || fail "no \"$name\" in the saved-game list"
scripts load "$4" "$5" "$saved_row"
lobby_cues load "$work/load-host.log"
cue "$work/load-host.log" "KDUserInterface: the game begins" 4.0 "$work/load/cues/shot"
cue "$work/load-host.log" "$(effect 14 Win)" 3.0 "$work/load/cues/end"
play load
for machine in host join; do
  grep -q -E '^Game loaded\. Game state checksum: [0-9]+ +\(checksum OK\)' "$work/load-$machine.log" ||
    fail "the $machine did not load the game with its saved checksum"
done

# The effects: the loaded game runs none of the saved game's effects again
# (the load sets the recorded ones again without running them: the
# population limit in the shots tells whether it did so once) and the
# victory as the saving run did: the same tick (the tick count goes on from
# the save), scenario time and generator state. Both machines of the
# loaded game alike.
effects "$work/save-host.log" >"$work/save-effects"
effects "$work/load-host.log" >"$work/load-effects"
effects "$work/load-join.log" >"$work/load-join-effects"
cmp -s "$work/load-effects" "$work/load-join-effects" ||
  { diff "$work/load-effects" "$work/load-join-effects" || true; fail "the machines of the loaded game ran the effects otherwise"; }
[ "$(grep -c -F "$(effect 14 Win)" "$work/save-effects")" -eq 1 ] || fail "the saving run did not win once"
[ "$(grep -c -F "$(effect 14 Win)" "$work/load-effects")" -eq 1 ] || fail "the loaded game did not win once"
[ "$(grep -F "$(effect 14 Win)" "$work/load-effects")" = "$(grep -F "$(effect 14 Win)" "$work/save-effects")" ] ||
  fail "the loaded game won otherwise: $(grep -F "$(effect 14 Win)" "$work/load-effects")"
others=$(grep -v -F "$(effect 14 Win)" "$work/load-effects" || true)
[ -z "$others" ] || fail "the loaded game ran effects of the saved one again: $others"

# The checksums: both machines of the loaded game alike at every turn,
# from its first turn to beyond the victory. (A turn's sum holds the
# session's count of input messages, which a new session counts afresh:
# it is not compared with the saving run's.)
sums "$work/load-host.log" >"$work/load-sums"
sums "$work/load-join.log" >"$work/load-join-sums"
join -j1 "$work/load-sums" "$work/load-join-sums" >"$work/both-sums"
[ "$(awk '$1 == 0' "$work/both-sums" | wc -l)" -eq 1 ] || fail "no checksum of the loaded game's first turn on both machines"
win_tick=$(grep -F "$(effect 14 Win)" "$work/load-effects" | sed -n 's/.* on tick \([0-9]*\) .*/\1/p')
last_tick=$(awk '{print $2}' "$work/both-sums" | sort -n | tail -1)
[ "${last_tick:-0}" -gt "$win_tick" ] || fail "the compared checksums end at tick $last_tick, before the victory"
differ=$(awk '$2 != $4 || $3 != $5' "$work/both-sums" | head -3)
[ -z "$differ" ] || fail "the machines of the loaded game differ: $differ"

# The shots: after the save, and of the loaded game.
mapfile -t shots < <(new_shots)
[ "${#shots[@]}" -eq 1 ] || fail "the loading run's host took ${#shots[@]} shots, not 1"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - "$work/saved.bmp" "${shots[0]}" <<'PY' || fail "the loaded game does not show what the saved one showed"
import sys
from screenshots import load, pixels, alike
saved, loaded = (load(name) for name in sys.argv[1:])
w, h = saved[0], saved[1]
sx, sy = w / 1024.0, h / 768.0
def box(x, y, width, height):
    return int(x * sx), int(y * sy), int(width * sx), int(height * sy)
# The resource boxes of the top bar: food and wood after the toll, gold,
# stone and the population against its limit after the shelter.
RESOURCES = (0, 0, 290, 22)
assert alike(saved, loaded, *box(*RESOURCES)), "the top bar's resources differ"
# The middle of the view: the far bank, explored by the reveal, is drawn as
# dim ground in both (the loaded game's first view, where the save looked).
BANK = (220, 200, 600, 200)
def ground(shot):
    return sum(max(p) > 20 for p in pixels(shot, *box(*BANK)))
whole = len(pixels(saved, *box(*BANK)))
assert ground(saved) > whole // 2, ("the saved game's view shows no bank", ground(saved), whole)
assert ground(loaded) > whole // 2, ("the loaded game's view shows no bank", ground(loaded), whole)
PY
echo "1 passed, 0 failed"
