#!/usr/bin/env bash
# The two-human sample scenario ("Mire") played by two machines over
# loopback, each in a real window under the virtual X server: one hosts from
# the command line (-hostgame) and picks the scenario in the set-up lobby,
# the other joins by address (-joinbyip); both start, close the scenario's
# information and play its timed effects to the victory. Both logs name the
# same effects in the same order, on the same ticks, at the same scenario
# times and with the same generator state, and every turn both machines
# checked carries the same checksum. Local effects act only where their
# player plays: the view of player 1 moves on the host alone, player 2's
# fades run on the joining machine alone. The host's shots show the start
# message and, later, the dialog line, each absent from the shot before it;
# after the cinematic its view looks on at the far bank, black while nobody
# has explored it and drawn as ground once the reveal has opened it.
# Usage: orvane-scenario-effects-test.sh <folder of orvane> <host script> <join script>
set -euo pipefail
export LC_ALL=C
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/orvane-mire-machines.sh"
cd "$1"
[ -f data/Scenarios/Mire.scn ] || { echo "the sample scenario was not compiled"; exit 1; }
work=$(mktemp -d /tmp/orvane-scenario-effects-XXXXXX)
cues="$work/cues"
mkdir -p "$cues"
hostlog="$work/host.log"
joinlog="$work/join.log"
mark_shots
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  new_shots | xargs -r rm -f
  rm -f "$shots_before"
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "$1"; echo "--- host"; cat "$hostlog"; echo "--- joining machine"; cat "$joinlog"; exit 1; }
# The scenario list is sorted by name: Mire's row follows from the sources.
row=$(ls "$here/../../data/scenarios/"*.txt | xargs -n1 basename | sed 's/\.txt$//' | LC_ALL=C sort | grep -n -x Mire | cut -d: -f1)
[ -n "$row" ] || { echo "no Mire among the sample scenarios"; exit 1; }
# The list's top is at design 60 (77 pixels); its lines are 18 pixels.
row_y=$(( 77 + 18 * (row - 1) + 9 ))
sed -e "s|@CUES@|$cues|g" -e "s|@ROW@|$row_y|g" "$2" >"$work/host.script"
sed -e "s|@CUES@|$cues|g" "$3" >"$work/join.script"
# A port no other run holds.
port=$(python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])')
export ORVANE_GAME_PORT="$port"
# Both machines log their checksum at every turn, for the comparison below.
export ORVANE_TURN_LOG=1
# cue <log> <log text> <seconds> <name>: makes the cue file that long after
# the log first shows the text.
cue() {
  (python3 "$here/logcue.py" "$1" "$2"; sleep "$3"; : >"$cues/$4") &
}
: >"$hostlog"
: >"$joinlog"
cue "$hostlog" "Online: player 2's profile" 1.0 joined
cue "$hostlog" "Online: player 2's profile" 2.0 list
cue "$hostlog" "Online: player 2's profile" 3.0 load
cue "$hostlog" "Online: player 2's profile" 5.0 start
cue "$hostlog" "KDShowScenarioInformation: the scenario's information opens over its game" 0.5 host-brief
cue "$joinlog" "KDShowScenarioInformation: the scenario's information opens over its game" 0.5 join-brief
cue "$hostlog" "$(effect 1 Greeting)" 1.0 shot-message
# The far bank before its reveal: from the cinematic's end the view looks
# on at it, six seconds of game time before the reveal, so that a shot a
# busy machine draws late still comes before it.
cue "$hostlog" "KDScenarioManager: the cinematic ends after" 1.0 shot-dark
cue "$hostlog" "$(effect 8 "Reveal the bank")" 1.0 shot-revealed
cue "$hostlog" "$(effect 12 Warning)" 1.0 shot-dialog
cue "$hostlog" "$(effect 14 Win)" 3.0 end
mire_machines "$work/host.script" "$work/join.script" "$hostlog" "$joinlog" "$work" the
# The same effects in the same order, on the same ticks and scenario times,
# with the same generator state.
grep -F 'KDScenarioManager: effect ' "$hostlog" | sed 's/^.*KDScenarioManager/KDScenarioManager/' >"$work/host-effects"
grep -F 'KDScenarioManager: effect ' "$joinlog" | sed 's/^.*KDScenarioManager/KDScenarioManager/' >"$work/join-effects"
cmp -s "$work/host-effects" "$work/join-effects" || { diff "$work/host-effects" "$work/join-effects" || true; fail "the machines ran the effects otherwise"; }
n=0
for name in Greeting "Fly to the bank" "Start cinematic" "Fade out" "Fade in" "End cinematic" Toll "Reveal the bank" \
  "Marsh calamity" Embers Dusk Warning "New hint" Win; do
  n=$((n + 1))
  [ "$(grep -c -F "$(effect "$n" "$name")" "$work/host-effects")" -eq 1 ] || fail "effect $n \"$name\" did not run once"
done
# The two appended effects a saved game sets again: the shelter and the
# shared sight.
for name in Shelter "Shared sight"; do
  n=$((n + 1))
  [ "$(grep -c -F "$(effect "$n" "$name")" "$work/host-effects")" -eq 1 ] || fail "effect $n \"$name\" did not run once"
done
# Every turn both machines checked carries the same checksum, from the
# first turn to beyond the victory.
sums() { grep -o 'KDPhysics: turn [0-9]* after tick [0-9]* checksum [0-9]*' "$1" | awk '{print $3, $6, $8}' | sort -k1,1; }
sums "$hostlog" >"$work/host-sums"
sums "$joinlog" >"$work/join-sums"
join -j1 "$work/host-sums" "$work/join-sums" >"$work/both-sums"
differ=$(awk '$2 != $4 || $3 != $5' "$work/both-sums" | head -3)
[ -z "$differ" ] || fail "the checksums differ: $differ"
win_tick=$(grep -m1 -F "$(effect 14 Win)" "$hostlog" | sed -n 's/.* on tick \([0-9]*\) .*/\1/p')
last_tick=$(awk '{print $2}' "$work/both-sums" | sort -n | tail -1)
[ "$(awk '$1 == 0' "$work/both-sums" | wc -l)" -eq 1 ] || fail "no checksum of the first turn on both machines"
[ -n "$win_tick" ] && [ "${last_tick:-0}" -gt "$win_tick" ] || fail "the compared checksums end at tick $last_tick, before the victory"
# Local effects act where their player plays: the view of player 1 on the
# host alone, player 2's fades on the joining machine alone.
grep -q -F "KDScenarioManager: the view of player 1 moves" "$hostlog" || fail "the host's view did not move"
grep -q -F "KDScenarioManager: the view of player" "$joinlog" && fail "a view moved on the joining machine"
for way in out in; do
  grep -q -F "KDUIScenarioEffectPosts: the screen fades $way" "$joinlog" || fail "the joining machine did not fade $way"
  grep -q -F "KDUIScenarioEffectPosts: the screen fades $way" "$hostlog" && fail "the host faded $way"
done
mapfile -t shots < <(new_shots)
[ "${#shots[@]}" -eq 4 ] || fail "the host took ${#shots[@]} shots, not 4"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - "${shots[@]}" <<'PY' || fail "the shots do not show the message, the revealed bank and the dialog"
import sys
from screenshots import load, pixels, ink as letters
message, dark, revealed, dialog = (load(name) for name in sys.argv[1:])
w, h = message[0], message[1]
sx, sy = w / 1024.0, h / 768.0
def box(x, y, width, height):
    return int(x * sx), int(y * sy), int(width * sx), int(height * sy)
def ink(shot, *inBox):
    # The dialog's back is see-through: its letters are read the way that
    # holds over dark unexplored ground as over lit ground.
    return sum(letters(shot, *box(*inBox)))
def white(shot, *inBox):
    # The message is pale over whatever the view shows: the small letters
    # of the message lines are smoothed, so few points are pure white.
    return sum(min(p) > 180 for p in pixels(shot, *box(*inBox)))
# The message on the newest message line at the top left; the dialog's box
# above the chat bar, right of the middle.
MESSAGE = (6, 148, 300, 18)
DIALOG = (373, 602, 430, 22)
assert white(message, *MESSAGE) > 40, ("no message", white(message, *MESSAGE))
assert white(dark, *MESSAGE) == 0, ("the message stayed", white(dark, *MESSAGE))
assert ink(revealed, *DIALOG) == 0, ("a dialog before its effect", ink(revealed, *DIALOG))
assert ink(dialog, *DIALOG) > 40, ("no dialog line", ink(dialog, *DIALOG))
# The middle of the view, clear of the bars, the message lines and the
# dialog: the far bank after the cinematic. Explored ground that nobody
# sees is drawn dim, unexplored ground black.
BANK = (220, 200, 600, 200)
def ground(shot):
    return sum(max(p) > 20 for p in pixels(shot, *box(*BANK)))
whole = len(pixels(dark, *box(*BANK)))
assert ground(dark) < whole // 100, ("the bank shows before its reveal", ground(dark), whole)
assert ground(revealed) > whole // 2, ("the revealed bank does not show", ground(revealed), whole)
assert ground(dialog) > whole // 2, ("the bank went dark again", ground(dialog), whole)
PY
echo "1 passed, 0 failed"
