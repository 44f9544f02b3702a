#!/usr/bin/env bash
# The compiled sample scenario, quick-saved with F9 and loaded back with
# Shift+F9 in a real window under a virtual X server, set beside a run
# without the save. The save comes after the start trigger's counter, while
# its horn waits on its 8 s delay; the load takes the game back to the save.
# The log shows the save, then the loaded game, then the horn, once; the
# horn runs at the same scenario time as in the run without the save, 8 s
# after the welcome. Both runs end with 0.
# Usage: orvane-sample-quick-load-test.sh <folder of orvane> <input script> <unsaved run's script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
unsaved="$3"
log=orvane-sample-quick-load-test.log
folder="data/Saved Games"
before=$(mktemp)
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -f quick-load-cue-*
  # Every save the run made goes, so that the next run starts from the same folder.
  ls "$folder" 2>/dev/null | sort | comm -13 "$before" - | while IFS= read -r theNew; do rm -f "$folder/$theNew"; done
  rm -f "$before"
}
ls "$folder" 2>/dev/null | sort >"$before" || true
trap cleanup EXIT
[ -f data/Scenarios/Ford.scn ] || { echo "the sample scenario was not compiled"; exit 1; }
fail() { echo "$1"; cat "$log"; exit 1; }
# cue <log text> <file>: makes the file once the log shows the text, for
# the input script's wait steps.
cue() {
  (python3 "$here/logcue.py" "$log" "$1"; : >"$2") &
}
# play <script>: one run of the program with its cues.
play() {
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -f quick-load-cue-* "$log"
  (python3 "$here/logcue.py" "$log" "KDShowScenarioInformation: the scenario's information opens over its game"; sleep 0.5; : >quick-load-cue-brief) &
  cue '"Start counter" runs on tick' quick-load-cue-counter
  cue "KDUIEMGInGameLoadAndSave: every machine saved" quick-load-cue-saved
  cue '"Horn" runs on tick' quick-load-cue-horn
  status=0
  timeout -k 20 180 ./orvane -inputscript "$1" >"$log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "orvane ended with $status"
  grep -q "hot keys saved" "$log" || fail "the program did not end through its own shutdown"
}
# at <effect>: the distinct "tick T at M ms" of the effect's runs, one a line.
at() { grep -F "\"$1\" runs on tick" "$log" | sed -n 's/.* runs on tick \([0-9]*\) at \([0-9]*\) ms.*/\1 \2/p' | sort -u; }
ms() { echo "$1" | cut -d' ' -f2; }
play "$unsaved"
grep -q -F "every machine saved" "$log" && fail "the run without keys saved"
plain_horn=$(at Horn)
[ -n "$plain_horn" ] || fail "the horn never sounded without the save"
play "$script"
line() { grep -n -m1 -F "$1" "$log" | cut -d: -f1; }
saved=$(line "KDUIEMGInGameLoadAndSave: every machine saved")
[ -n "$saved" ] || fail "F9 saved nothing"
name=$(sed -n "${saved}p" "$log")
name=${name#*saved \"}
name=${name%\"}
[ -f "$folder/$name" ] || fail "no \"$name\" in $folder"
loaded=$(tail -n +"$saved" "$log" | grep -n -m1 -F "Game loaded." | cut -d: -f1) || true
[ -n "$loaded" ] || fail "Shift+F9 loaded nothing"
loaded=$((saved + loaded - 1))
horn=$(line '"Horn" runs on tick')
[ -n "$horn" ] || fail "the horn never sounded"
[ "$horn" -gt "$loaded" ] || fail "the horn sounded before the load: the keys came too late"
[ "$(grep -c -F '"Horn" runs on tick' "$log")" -eq 1 ] || fail "the horn sounded more than once"
welcome=$(at Welcome)
[ -n "$welcome" ] && [ "$(echo "$welcome" | wc -l)" -eq 1 ] || fail "the welcome ran at different times: $welcome"
[ "$(ms "$(at Horn)")" -eq $(($(ms "$welcome") + 8000)) ] || fail "the horn sounded at $(at Horn), not 8 s after the welcome"
# The scenario clock goes on from the save, tick by tick; the log's tick
# count is the simulation thread's own since it started this game, which
# begins again at a load.
[ "$(ms "$(at Horn)")" = "$(ms "$plain_horn")" ] ||
  fail "the horn sounded at $(ms "$(at Horn)") ms after the load, $(ms "$plain_horn") ms without the save"
echo "1 passed, 0 failed"
