#!/usr/bin/env bash
# The game screen's side screens in a real window under a virtual X server,
# on the sample "Zell" (64 x 64: the person, an allied computer player and a
# hostile one), hosted from the command line and started from the set-up
# lobby. Scripted input opens the alliances and tribute screen with "Dipl",
# puts 100 food on the ally's tribute button, unticks the alliance and
# presses OK; types a chat line; saves with F9, opens the chat log with
# Page Up, and loads the save with Shift+F9. The turns show the resource,
# tribute, stance and chat messages; the save has the quick-save name; the
# loaded game's chat log holds the line; the shots show each screen.
# Usage: orvane-side-screens-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
template="$2"
log=orvane-side-screens-test.log
folder="data/Saved Games"
cues="$(mktemp -d)"
script="$cues/side.script"
before="$cues/before"
ls "$folder" 2>/dev/null | sort >"$before" || true
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  # Every save the run made goes, so that the next run starts from the same folder.
  ls "$folder" 2>/dev/null | sort | comm -13 "$before" - | while IFS= read -r theNew; do rm -f "$folder/$theNew"; done
  rm -rf "$cues"
  rm -f KD[0-9][0-9][0-9].bmp
}
trap cleanup EXIT
fail() { echo "$1"; cat "$log"; exit 1; }
[ -f data/Scenarios/Zell.scn ] || { echo "the sample Zell was not compiled"; exit 1; }
# The list shows the compiled samples sorted by name, a line of 18 pixels
# from 86.
index=$(cd "$here/../../data/scenarios" && LC_ALL=C ls -1 -- *.txt | sed 's/\.txt$//' | grep -n -x Zell | cut -d: -f1)
[ -n "$index" ] || { echo "no source of the sample Zell"; exit 1; }
sed -e "s|@CUES@|$cues|g" -e "s|@ROW@|$((86 + 18 * (index - 1)))|g" "$template" >"$script"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# cue <log text> <seconds> <name>: makes the cue file that long after the
# log first shows the text, for the input script's wait steps.
cue() {
  (python3 "$here/logcue.py" "$log" "$1"; sleep "$2"; : >"$cues/$3") &
}
rm -f KD[0-9][0-9][0-9].bmp "$log"
cue "KDAJoinOrHostAGame: hosting on port $port" 1.0 lobby
cue "KDAJoinOrHostAGame: hosting on port $port" 2.0 list
cue "KDAJoinOrHostAGame: hosting on port $port" 3.5 start
cue "KDShowScenarioInformation: the scenario's information opens over its game" 0.5 brief
cue "KDPhysics: turn 20 after" 0.5 ready
cue " KDMPayTribute from player" 0.5 tribute
cue " KDMInGameChat from player" 0.5 chat
cue "KDUIEMGInGameLoadAndSave: every machine saved" 0.5 saved
# The load's own "Game loaded.": one more than the log held at the save.
(python3 "$here/logcue.py" "$log" "KDUIEMGInGameLoadAndSave: every machine saved"
 n=$(grep -c -F "Game loaded." "$log" || true)
 python3 "$here/logcue.py" "$log" "Game loaded." $((n + 1)); sleep 1.0; : >"$cues/loaded") &
status=0
ORVANE_GAME_PORT=$port ORVANE_MESSAGE_LOG=1 ORVANE_TURN_LOG=1 timeout -k 20 240 \
  ./orvane -hostgame Zell -playername Odo -pid 1 -pass 1 -inputscript "$script" >"$log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "orvane ended with $status"
grep -q "KDMStartLoading: 1 humans, seed" "$log" || fail "the host did not start the game from the lobby"
grep -q "hot keys saved" "$log" || fail "the program did not end through its own shutdown"
# The turns ran what the screens sent: the food taken for the tribute and
# given back at OK, the tribute, the stance and the chat line.
count() { grep -c -E "^KDPhysics: message [0-9]+ $1 from player [0-9]+\$" "$log" || true; }
[ "$(count KDMAddRemoveResources)" -eq 2 ] || fail "the food was not taken and given back by two messages"
[ "$(count KDMPayTribute)" -eq 1 ] || fail "no tribute, or more than one"
[ "$(count KDMSetDiplomaticStance)" -eq 1 ] || fail "no stance, or more than one"
[ "$(count KDMInGameChat)" -ge 1 ] || fail "no chat line"
saved=$(grep -m1 'KDUIEMGInGameLoadAndSave: every machine saved' "$log") || fail "F9 saved nothing"
name=${saved#*saved \"}
name=${name%\"}
[[ "$name" =~ ^Quick\ Save\ [0-9]{4}\.[0-9]{2}\.[0-9]{2}\ -\ [0-9]{2}h\.[0-9]{2}m\.[0-9]{2}s\.kds$ ]] ||
  fail "the save is named \"$name\""
[ -f "$folder/$name" ] || fail "no \"$name\" in $folder"
# The chat log before and after the load holds the line.
[ "$(grep -c -F 'the chat log shows' "$log")" -eq 2 ] || fail "the chat log did not open twice"
grep -F 'the chat log shows' "$log" | tail -n 1 | grep -q -F 'the last "tithe paid, warden"' ||
  fail "the loaded game's chat log does not end with the line"
for shot in 0 1 2 3; do [ -f "KD00$shot.bmp" ] || fail "no KD00$shot.bmp"; done
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "a shot does not show its screen"
from screenshots import load, at, near
diplomacy, chat, log, loaded = (load("KD00%d.bmp" % i) for i in range(4))
# Each screen's own back, where none of its controls lies (design points).
assert near(at(diplomacy, 700, 520), (30, 34, 58)), ("diplomacy", at(diplomacy, 700, 520))
assert near(at(chat, 600, 480), (30, 34, 58)), ("chat", at(chat, 600, 480))
for name, shot in (("chat log", log), ("loaded chat log", loaded)):
    assert near(at(shot, 150, 500), (30, 34, 58)), (name, at(shot, 150, 500))
PY
echo "1 passed, 0 failed"
