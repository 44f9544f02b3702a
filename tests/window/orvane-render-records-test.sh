#!/usr/bin/env bash
# The frame's render records of a running game, in a real window under a
# virtual X server. The fixture scenario "Aldrun" (tests/data/scenarios) is
# compiled into the game's scenarios for this run alone and started as a
# person starts one. Its view is fixed on a 64 x 64 map where the person's
# citizen and two soldiers stand by a copse of nature's trees, and the
# computer's camp, seen through the computer's shared sight for 3 s, stays
# as the person's image once the sharing ends; the computer's veiled hut,
# in the citizen's sight but beyond its stealth veil's reach, is drawn half
# see-through (by depth, with the cloak technique). Once the picture holds still,
# the render-records switch (ORVANE_RENDER_RECORDS) must list exactly the
# expected records, per batch and then in depth order, with their
# techniques: the units and trees in view, the camp's image, the hut, and the
# storehouse's placement preview (unit -1) that the selected citizen's
# build button puts under the pointer; and preparing the frames then
# allocates nothing (the switch's allocation line). The program ends with 0.
# Usage: orvane-render-records-test.sh <folder of orvane> <input script> <scenario compiler> <fixture source> <expected list>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
template="$2"
compiler="$3"
source="$4"
expected="$5"
log=orvane-render-records-test.log
records="$PWD/orvane-render-records.txt"
scenario="data/Scenarios/$(basename "$source" .txt).scn"
cues="$(mktemp -d)"
script="$cues/records.script"
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -rf "$cues"
  rm -f "$scenario"
}
trap cleanup EXIT
fail() { echo "$1"; cat "$log"; exit 1; }
[ ! -e "$scenario" ] || { echo "$scenario is there before the run"; exit 1; }
"$compiler" "$source" "$PWD" >"$log" 2>&1 || fail "the fixture did not compile"
[ -f "$scenario" ] || fail "the compiler wrote no $scenario"
first=$(cd data/Scenarios && LC_ALL=C ls -1 -- *.scn | head -n1)
[ "$first" = "$(basename "$scenario")" ] || fail "the fixture does not sort first among the scenarios ($first)"
sed -e "s|@CUES@|$cues|g" "$template" >"$script"
# cue <log text> <seconds> <name>: makes the cue file that long after the
# log first shows the text, for the input script's wait steps.
cue() {
  (python3 "$here/logcue.py" "$log" "$1"; sleep "$2"; : >"$cues/$3") &
}
cue "KDShowScenarioInformation: the scenario's information opens over its game" 1 brief
cue "KDUserInterface: the hosted game resumes" 1 resumed
cue "KDUIEHKUnitSelection: the camera centres on unit" 1 citizen
# The sharing ends 3 s in; the camp's image and the last fade-in settle
# within a second after; the file is written once a second.
cue "KDUserInterface: the hosted game resumes" 10 steady
rm -f "$records"
status=0
# A home, settings and instance lock of its own: another copy of the game
# on this machine holds neither the lock nor settings that change the
# techniques.
mkdir -p "$cues/home" "$cues/config" "$cues/runtime"
HOME="$cues/home" XDG_CONFIG_HOME="$cues/config" XDG_RUNTIME_DIR="$cues/runtime" ORVANE_RENDER_RECORDS="$records" \
  timeout -k 20 180 ./orvane -inputscript "$script" >>"$log" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "orvane ended with $status"
grep -q -F "KDMStartLoading: the scenario \"$(basename "$scenario")\" loads on this machine" "$log" ||
  fail "Play did not start the fixture"
grep -q "KDUserInterface: the hosted game resumes" "$log" || fail "the game did not resume after its information"
[ -f "$records" ] || fail "ORVANE_RENDER_RECORDS wrote no file"
grep -q '^allocations 0$' "$records" || fail "steady frames allocated: $(grep '^allocations' "$records")"
if ! diff -u "$expected" <(grep -v '^allocations' "$records"); then
  fail "the render records are not the expected list"
fi
echo "1 passed, 0 failed"
