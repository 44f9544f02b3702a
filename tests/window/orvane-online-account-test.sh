#!/usr/bin/env bash
# A player makes an account on the online service from the log-on form's
# new-account form, is asked for a unique nick and logs on; from the
# welcome form it changes its password on the password form, logs off and
# logs on again with the new password. The shots show the new-account form
# and the password form.
# Usage: orvane-online-account-test.sh <xvfb-run> <folder of orvane> <service folder> <script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
xvfb="$1"
game="$(cd "$2" && pwd)"
service="$3"
[ -f "$service/address" ] || { echo "no online service runs (the fixture orvane_online_service starts it)"; exit 1; }
work="$(mktemp -d /tmp/orvane-online-account-XXXXXX)"
pid=""
watchers=()
# The program runs in a process group of its own, ended whole: asked
# first, then killed, so that a failed run leaves no program behind.
cleanup() {
  for watcher in "${watchers[@]}"; do kill "$watcher" 2>/dev/null || true; done
  if [ -n "$pid" ] && kill -TERM -- "-$pid" 2>/dev/null; then
    for _ in $(seq 100); do kill -0 -- "-$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$pid" 2>/dev/null || true
  fi
  [ -n "${ORVANE_KEEP_RUN:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/cues" "$work/runtime"
chmod 700 "$work/runtime"
cp -a "$game" "$work/game"
rm -f "$work/game"/KD[0-9][0-9][0-9].bmp
sed "s|wait @|wait $work/cues/|" "$4" >"$work/run.script"
setsid bash -c 'cd "$1" && HOME="$1" XDG_CONFIG_HOME="$1/config" XDG_RUNTIME_DIR="$1/runtime" \
  ORVANE_ONLINE_SERVICE="$3" ORVANE_ONLINE_SERVICE_KEY="$4" \
  timeout -k 20 420 "$2" -a -s "-screen 0 1024x768x24" "$1/game/orvane" \
  -inputscript "$1/run.script" >"$1/run.log" 2>&1; echo $? >"$1/status"' run "$work" "$xvfb" \
  "$(cat "$service/address")" "$(cat "$service/key")" &
pid=$!
fail() { echo "$1"; cat "$work/run.log" 2>/dev/null || true; exit 1; }
# Waits up to 120 s for <count> lines of the log holding a text.
await() {
  timeout 120 python3 "$here/logcue.py" "$work/run.log" "$1" "${2:-1}" & watchers+=($!)
  wait "${watchers[-1]}" || fail "the program never logged \"$1\""
}
cue() { : >"$work/cues/$1"; }
await "KDGameSpy: a new account is made"
await "KDGameSpy: the service asks for a unique nick"
cue nick
await "KDGameSpy: logged on as Charlie"
cue welcome
await "KDGameSpy: the password is changed"
cue changed
await "KDGameSpy: logged on as Charlie" 2
cue again
wait "$pid"
[ "$(cat "$work/status")" -eq 0 ] || fail "orvane ended with $(cat "$work/status")"
cd "$work"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the account forms"
from screenshots import load, at, near, letters
account, password = load("game/KD000.bmp"), load("game/KD001.bmp")
# The new-account form's panel, its e-mail typed and a birth date chosen.
assert near(at(account, 130, 50), (24, 32, 48)), ("new-account form", at(account, 130, 50))
assert letters(account, 310, 90, 340, 22) > 20, "no e-mail on the new-account form"
assert letters(account, 512, 260, 80, 22) > 10, "no birth year on the new-account form"
# The password form's panel over the account forms.
assert near(at(password, 210, 150), (24, 32, 48)), ("password form", at(password, 210, 150))
PY
echo "1 passed, 0 failed"
