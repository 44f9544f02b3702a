#!/usr/bin/env bash
# A recorded game played back as a player picks it, in a real window under
# a virtual X server. The first run starts a random-map game with "Record
# game" ticked and closes the window a few seconds in: the recording is in
# the saved-games folder. The second run picks it on the single-player
# menu's Recorded Games screen: the game it records begins on this machine
# alone, the Replay button's controls pause it and play it fast (a shot of
# the paused game), and the recording runs to its end; its loop box being
# ticked, it then plays again from its start. Both runs end with 0.
# Usage: orvane-replay-test.sh <folder of orvane> <record script> <play script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
record="$2"
play="$3"
log=orvane-replay-test.log
folder="data/Saved Games"
before=""
config=$(mktemp -d)
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -f KD[0-9][0-9][0-9].bmp replay-cue-*
  [ -z "$before" ] || rm -f "$before"
  rm -rf "$config"
}
cleanup
before=$(mktemp)
trap cleanup EXIT
mkdir -p "$folder"
# A settings folder of the test's own: the stored game set-up records games.
. "$here/orvane-own-settings.sh"
own_settings "$config" 'key	Software\\Corvanta\\Orvane\\Game Options' 'dword	Record Game	1'
ls "$folder" | sort >"$before"
ls "$folder" | grep -q '\.kdr$' && { echo "a recording is already in $folder"; exit 1; }
fail() { echo "$1"; cat "$log"; exit 1; }
# cue <log text> <seconds> <file> [<count>]: makes the file that long after
# the log shows the text (count times, default once), for the input
# script's wait steps.
cue() {
  (python3 "$here/logcue.py" "$log" "$1" "${4:-1}"; sleep "$2"; : >"$3") &
}
rm -f "$log"
cue "KDUserInterface: the game begins" 6 replay-cue-recorded
status=0
timeout -k 20 180 ./orvane -inputscript "$record" >"$log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the recording run ended with $status"
line=$(grep -m1 'KDMStartLoading: the game is recorded as' "$log") || fail "the game was not recorded"
name=${line#*recorded as \"}
name=${name%\"}
[ -f "$folder/$name" ] || fail "no \"$name\" in $folder"
jobs -p | xargs -r kill 2>/dev/null || true
rm -f replay-cue-* "$log"
cue "KDUserInterface: the game begins" 1 replay-cue-begun
cue "NESynchronousServer: the recording has been played to its end" 1 replay-cue-ended
cue "KDUserInterface: the game begins" 2 replay-cue-again 2
status=0
timeout -k 20 180 ./orvane -inputscript "$play" >"$log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the playback run ended with $status"
grep -qF "KDStartRecordedGame: \"$name\" plays back on this machine" "$log" || fail "\"$name\" was not played back"
grep -q "KDUserInterface: the game begins" "$log" || fail "the recorded game did not begin"
grep -q "KDUIEReplayControl: the playback plays fast" "$log" || fail "Fast did not act"
grep -q "KDUIEReplayControl: the playback pauses" "$log" || fail "Pause did not act"
grep -q "NESynchronousServer: the recording has been played to its end" "$log" || fail "the recording did not run out"
grep -q "KDUIEReplayControl: the recording plays again" "$log" || fail "the looped recording did not play again"
[ "$(grep -cF "KDStartRecordedGame: \"$name\" plays back on this machine" "$log")" -ge 2 ] ||
  fail "the looped recording did not start a second playback"
[ "$(grep -c "KDUserInterface: the game begins" "$log")" -ge 2 ] || fail "the looped recording did not begin again"
[ -f KD000.bmp ] || fail "no KD000.bmp"
# Every file the runs made goes, so that the next run starts from the same folder.
ls "$folder" | sort | comm -13 "$before" - | while IFS= read -r theNew; do rm -f "$folder/$theNew"; done
echo "1 passed, 0 failed"
