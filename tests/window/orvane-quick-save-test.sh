#!/usr/bin/env bash
# A quick save as a player makes one, in a real window under a virtual X
# server: a single-player game from the main screen, then F9. The game must
# still be running when the key comes (it does not end on its first tick),
# every machine answers the save, and the file is in the save folder.
# Usage: orvane-quick-save-test.sh <folder of orvane> <input script>
set -euo pipefail
cd "$1"
script="$2"
log=orvane-quick-save-test.log
folder="data/Saved Games"
before=$(mktemp)
trap 'rm -f "$before"' EXIT
ls "$folder" 2>/dev/null | sort >"$before" || true
status=0
timeout -k 20 180 ./orvane -inputscript "$script" >"$log" 2>&1 || status=$?
fail() { echo "$1"; cat "$log"; exit 1; }
[ "$status" -eq 0 ] || fail "orvane ended with $status"
grep -q "KDUserInterface: the game begins" "$log" || fail "the game did not begin"
line=$(grep -m1 'KDUIEMGInGameLoadAndSave: every machine saved' "$log") || fail "the quick save was not answered"
name=${line#*saved \"}
name=${name%\"}
[ -f "$folder/$name" ] || fail "no \"$name\" in $folder"
grep -qxF "$name" "$before" && fail "\"$name\" was there before the run"
# Every save the run made goes, so that the next run starts from the same folder.
ls "$folder" | sort | comm -13 "$before" - | while IFS= read -r theNew; do rm -f "$folder/$theNew"; done
echo "1 passed, 0 failed"
