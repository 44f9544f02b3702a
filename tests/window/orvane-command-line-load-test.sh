#!/usr/bin/env bash
# A saved game opened from the command line, in a real window under a
# virtual X server. The first run makes the save as a player does (a
# single-player game and F9, the quick-save test's script); it is renamed
# to a name without the command line's word separator, and the second run,
# started with -loadgame and that name, hosts it on this machine, shows the
# loading screen and reaches the running game. Both runs end with 0.
# Usage: orvane-command-line-load-test.sh <folder of orvane> <script making the save> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
make_save="$2"
script="$3"
log=orvane-command-line-load-test.log
folder="data/Saved Games"
name="From The Command Line.kds"
before=$(mktemp)
# The save-making script presses F9 twice (the first may come before the
# game takes keys), so every save the runs made goes, not only the renamed one.
cleanup() {
  rm -f "$folder/$name"
  ls "$folder" 2>/dev/null | sort | comm -13 "$before" - | while IFS= read -r theNew; do rm -f "$folder/$theNew"; done
  rm -f "$before"
}
trap cleanup EXIT
ls "$folder" 2>/dev/null | sort >"$before" || true
fail() { echo "$1"; cat "$log"; exit 1; }
. "$here/windowsteps.sh"
make_quick_save "$make_save" "$log" "$folder" "$name" "$before"
status=0
timeout -k 20 180 ./orvane -loadgame "$name" -inputscript "$script" >"$log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the second run ended with $status"
line() { grep -n -m1 -F "$1" "$log" | cut -d: -f1; }
hosted=$(line "KDMStartLoading: the saved game \"$name\" loads on this machine")
screen=$(line "KDUIESSEOpen: loading screen")
opened=$(line "KDUserInterface: the game is open")
begun=$(line "KDUserInterface: the game begins")
[ -n "$hosted" ] || fail "the saved game was not hosted"
[ -n "$screen" ] || fail "no loading screen"
[ -n "$opened" ] || fail "the game was not opened"
[ -n "$begun" ] || fail "the game did not begin"
[ "$hosted" -lt "$screen" ] && [ "$screen" -lt "$opened" ] && [ "$opened" -lt "$begun" ] || fail "out of order"
echo "1 passed, 0 failed"
