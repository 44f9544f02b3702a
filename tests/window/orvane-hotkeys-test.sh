#!/usr/bin/env bash
# The hot keys as a person changes them, in a real window under a virtual X
# server with a settings folder of its own. The first run takes an F8 shot,
# opens the hot-key screen from the main screen, gives Build a house the
# key B (held by Build a barracks), answers the question and presses Apply. The second run
# reads the keys back and saves them again at its end: the stored keys
# show the change came through the registry, not from the defaults.
# Usage: orvane-hotkeys-test.sh <folder of orvane> <first script> <second script>
set -euo pipefail
cd "$1"
config=$(mktemp -d)
cleanup() { rm -rf "$config"; rm -f KD[0-9][0-9][0-9].bmp; }
trap cleanup EXIT
export XDG_CONFIG_HOME="$config"
registry="$config/orvane/registry.txt"
fail() { echo "$1"; cat orvane-hotkeys-test.log; [ -f "$registry" ] && grep -i "hot keys" -A3 "$registry" | head -5; exit 1; }
value() { awk -F'\t' -v name="$1" '$1 == "dword" && $2 == name { print $3 }' "$registry"; }

rm -f KD[0-9][0-9][0-9].bmp
status=0
timeout -k 20 240 ./orvane -inputscript "$2" >orvane-hotkeys-test.log 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the first run ended with $status"
[ -f KD000.bmp ] || fail "F8 took no screenshot"
[ -f KD001.bmp ] || fail "F8 on the hot-key screen took no screenshot"
grep -q "hot keys saved" orvane-hotkeys-test.log || fail "the first run did not save the hot keys"
# B (48) with the assigned bit for Build a house; Build a barracks keeps B,
# unassigned.
[ "$(value 3_2_Global_BuildHouse)" = "65584" ] || fail "Build a house did not get B: $(value 3_2_Global_BuildHouse)"
[ "$(value 3_2_Global_BuildBarracks)" = "48" ] || fail "Build a barracks kept its key: $(value 3_2_Global_BuildBarracks)"

status=0
timeout -k 20 240 ./orvane -inputscript "$3" >orvane-hotkeys-test.log 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the second run ended with $status"
grep -q "hot keys saved" orvane-hotkeys-test.log || fail "the second run did not save the hot keys"
[ "$(value 7_2_Global_BuildHouse)" = "65584" ] || fail "the key was not read back: $(value 7_2_Global_BuildHouse)"
[ "$(value 7_2_Global_BuildBarracks)" = "48" ] || fail "the barracks' state was not read back: $(value 7_2_Global_BuildBarracks)"
echo "1 passed, 0 failed"
