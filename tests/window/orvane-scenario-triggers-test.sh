#!/usr/bin/env bash
# The compiled sample scenario's triggers in a real window under a virtual X
# server, started from the scenario list as a person starts it, played
# twice. Each run: the start trigger's message, then its counter, which the
# next shot shows and the shot before it does not; a chat line "Attack now"
# typed and sent fires the chat trigger once (a line counts in one pass
# only, though the trigger repeats), and its food brings the person to a
# hundred; the food trigger fires once the hundred has held 5 s. The log
# names each effect with its tick. The second run's start effects come on
# the same ticks with the same generator state, and the food trigger's wait
# after the chat line is the same. (Each game seeds its generator with its
# start time, so the same draws are for a game run twice with one seed.)
# Usage: orvane-scenario-triggers-test.sh <folder of orvane> <input script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
script="$2"
log=orvane-scenario-triggers-test.log
cleanup() {
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -f KD[0-9][0-9][0-9].bmp scenario-cue-*
}
trap cleanup EXIT
fail() { echo "$1"; cat "$log"; exit 1; }
[ -f data/Scenarios/Ford.scn ] || { echo "the sample scenario was not compiled"; exit 1; }
effect() { printf 'KDScenarioManager: effect %s "%s" runs' "$1" "$2"; }
# cue <log text> <seconds> <file>: makes the file that long after the log
# first shows the text, for the input script's wait steps.
cue() {
  (python3 "$here/logcue.py" "$log" "$1"; sleep "$2"; : >"$3") &
}
# ms <log text>: the scenario time of the effect line.
ms() { grep -m1 -F "$1" "$log" | sed -n 's/.* at \([0-9]*\) ms.*/\1/p'; }
# run <n>: one game; keeps its effect lines in effects-<n>.
run() {
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -f KD[0-9][0-9][0-9].bmp scenario-cue-* "$log"
  cue "KDShowScenarioInformation: the scenario's information opens over its game" 0.5 scenario-cue-brief
  cue "KDUserInterface: the hosted game resumes" 0.2 scenario-cue-before
  cue "$(effect 2 "Start counter")" 1.2 scenario-cue-counter
  cue "$(effect 2 "Start counter")" 1.7 scenario-cue-open
  cue "$(effect 2 "Start counter")" 2.2 scenario-cue-type
  cue "$(effect 2 "Start counter")" 2.7 scenario-cue-send
  cue "$(effect 3 Fed)" 0.5 scenario-cue-fed
  status=0
  timeout -k 20 180 ./orvane -inputscript "$script" >"$log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "run $1: orvane ended with $status"
  for shot in KD000.bmp KD001.bmp KD002.bmp; do [ -f "$shot" ] || fail "run $1: no $shot"; done
  grep -q "hot keys saved" "$log" || fail "run $1: the program did not end through its own shutdown"
  for name in "1 Welcome" "2 Start counter" "3 Fed" "5 To arms" "6 Levy"; do
    [ "$(grep -c -F "$(effect "${name%% *}" "${name#* }")" "$log")" -eq 1 ] || fail "run $1: effect $name did not run once"
  done
  grep -q -F "$(effect 4 Win)" "$log" && fail "run $1: the victory effect ran"
  # The levy's food reaches a hundred; the food trigger holds 5 s after the
  # first pass that sees it (passes come every 500 ms).
  levy=$(ms "$(effect 6 Levy)")
  fed=$(ms "$(effect 3 Fed)")
  [ "$fed" -ge $((levy + 5000)) ] && [ "$fed" -le $((levy + 6000)) ] ||
    fail "run $1: the food trigger fired at $fed ms, the food came at $levy ms"
  echo "$((fed - levy))" >"fed-wait-$1"
  # Each game draws from a seed of its own start time, so the two runs'
  # generators differ; the ticks and times of the script do not.
  grep -F -e "$(effect 1 Welcome)" -e "$(effect 2 "Start counter")" "$log" | sed 's/, generator .*//' >"effects-$1"
  PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "run $1: the screenshots do not show the counter"
from screenshots import load, pixels
before, counting, fed = (load("KD%03d.bmp" % i) for i in range(3))
w, h = before[0], before[1]
sx, sy = w / 800.0, h / 600.0
def dark(shot, x, y, width, height):
    return sum(max(p) < 60 for p in pixels(shot, int(x * sx), int(y * sy), int(width * sx), int(height * sy)))
# The counter's line, "Thaw : 9:5x" in small black letters at the top
# right below the top strip, over the sky the opening view shows there.
LINE = (580, 22, 100, 16)
assert dark(before, *LINE) == 0, ("a counter before the counter effect", dark(before, *LINE))
assert dark(counting, *LINE) > 10, ("no counter line", dark(counting, *LINE))
assert dark(fed, *LINE) > 10, ("the counter line went away", dark(fed, *LINE))
PY
}
run 1
run 2
cmp -s effects-1 effects-2 || { diff effects-1 effects-2; fail "the start effects came otherwise in the second run"; }
cmp -s fed-wait-1 fed-wait-2 || fail "the food trigger waited $(cat fed-wait-1) ms, then $(cat fed-wait-2) ms"
rm -f effects-1 effects-2 fed-wait-1 fed-wait-2
echo "1 passed, 0 failed"
