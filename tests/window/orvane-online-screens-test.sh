#!/usr/bin/env bash
# Two players on the online service, each a real window under a virtual X
# server of its own, with a home and a copy of the game of its own. Alpha
# goes from the multiplayer screen to the log-on form, logs on with its
# password remembered, and enters a channel from the welcome form's list.
# Bravo logs on and enters the same channel, and whispers "/w A hello";
# Alpha answers it with "/r " and a line. Alpha hosts a game room locked by
# a password for two players; Bravo double-clicks it in the chat lobby's
# list, types the password into the password form, and both reach the
# set-up lobby, whose channel tab lists the channel's players. The shots
# show the log-on form, the welcome form, the chat lobby, the password form
# and the set-up lobby on both; Alpha's settings hold its remembered
# password, but never in the clear. Alpha then starts the game and, once
# it has begun, both resign; Alpha's report of the game, carrying both
# players' one-use tokens, is accepted by the service.
# Each player's machine is set up as in orvane-window-pair.sh.
# Usage: orvane-online-screens-test.sh <xvfb-run> <folder of orvane> <service folder> <alpha script> <bravo script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
service="$3"
[ -f "$service/address" ] || { echo "no online service runs (the fixture orvane_online_service starts it)"; exit 1; }
address="$(cat "$service/address")"
key="$(cat "$service/key")"
# shellcheck source=orvane-window-pair.sh
. "$here/orvane-window-pair.sh"
# The local network's game search of both players uses the run's own port.
pair_setup online "$1" "$2" alpha "$4" bravo "$5"
run() { pair_run "$1" 600 ORVANE_ONLINE_SERVICE="$address" ORVANE_ONLINE_SERVICE_KEY="$key"; }
run alpha
await alpha "KDGameSpy: logged on as A"
await alpha "KDGameSpy: channels listed: "
cue alpha-welcome
await alpha "KDGameSpy: entered channel "
run bravo
await bravo "KDGameSpy: logged on as B"
await bravo "KDGameSpy: channels listed: "
cue bravo-welcome
await bravo "KDGameSpy: entered channel "
cue bravo-in
# Bravo's whisper reaches Alpha, and Alpha's answer reaches Bravo.
await alpha "KDGameSpy: a whisper from B"
cue whispered
await bravo "KDGameSpy: a whisper from A"
cue answered
await alpha "KDGameSpy: hosting room "
await alpha "KDAJoinOrHostAGame: hosting on port "
await bravo "KDGameSpy: game rooms listed: 1"
cue listed
await bravo "KDGameSpy: room "
cue locked
await bravo "KDClient: admitted to slot 1"
cue joined
shot alpha KD003.bmp
shot bravo KD001.bmp
# Alpha starts the game; once it has begun on both, both resign, which ends
# it (with no human left in play). Alpha's report reaches the service with
# both players' tokens, taken as they hosted and joined.
cue started
await alpha "the game begins"
await bravo "the game begins"
cue begun
await alpha "Online: game report accepted"
cue done
pair_finish
for side in alpha bravo; do
  grep -q -F "Online: profile " "$work/$side.log" && grep -F "Online: profile " "$work/$side.log" |
    grep -q -F "holds a token for this game's report" || fail "the $side took no token for the game's report"
  # A token (48 hexadecimal digits) is the report's proof: no log holds one.
  if grep -q -E '[0-9a-f]{48}' "$work/$side.log"; then fail "the $side's log holds a token"; fi
done
grep -q -F "KDGameSpy: hosting room " "$work/alpha.log" &&
  grep -q -F "for 2 players with a password" "$work/alpha.log" || fail "Alpha did not host a locked room for two"
# Both players are in the channel when Bravo enters it.
grep -q -F "KDGameSpy: entered channel " "$work/bravo.log" &&
  grep -F "KDGameSpy: entered channel " "$work/bravo.log" | grep -q -F "with 2 players" ||
  fail "Bravo did not find Alpha in the channel"
# The remembered password is kept, scrambled: its words appear in none of
# Alpha's files, and the setting is not empty.
if grep -r -l -F "alpha-pw-1" "$work/alpha/config" "$work/alpha"/.[!.]* 2>/dev/null | grep -q .; then
  fail "Alpha's password is stored in the clear"
fi
grep -r -q -F "Online Remember Password" "$work/alpha/config" || fail "Alpha's settings do not remember the password"
grep -r -h -F "Online Password" "$work/alpha/config" | grep -v -F "Remember" | grep -q '[^[:space:]]' ||
  fail "Alpha's settings hold no password"
cd "$work"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the online screens"
from screenshots import load, at, near, letters, stone, pixels
logon, welcome, lobby, alpha_setup = (load("alpha/game/KD00%d.bmp" % i) for i in range(4))
password, bravo_setup = load("bravo/game/KD000.bmp"), load("bravo/game/KD001.bmp")
# The log-on form's panel (24, 32, 48) over the multiplayer screen.
assert near(at(logon, 210, 130), (24, 32, 48)), ("log-on form", at(logon, 210, 130))
assert letters(logon, 340, 180, 240, 24) > 20, "no e-mail typed into the log-on form"
# The welcome form lists a channel and greets in its message label.
assert near(at(welcome, 10, 300), (20, 28, 40)), ("welcome form", at(welcome, 10, 300))
assert letters(welcome, 20, 50, 246, 40) > 10, "the welcome form lists no channel"
# The chat lobby lists both players and shows the whisper and its answer.
# A row's markup is read, not shown: its name stands at the left, right of
# the icon's place, and its rating at the right edge; what lies between
# stays bare, where a row's commands drawn as text would run across.
assert letters(lobby, 20, 72, 246, 40) > 20, "the chat lobby lists no players"
assert letters(lobby, 30, 72, 30, 30) > 10, "the chat lobby's players have no names at the left"
assert letters(lobby, 75, 72, 110, 30) < 3, "the chat lobby's player rows show markup"
assert letters(lobby, 280, 14, 500, 200) > 60, "the chat lobby shows no lines"
# The rows' pictures come from their textures: the players' rows lie in
# their grey-bordered row picture, and the locked room's row shows its
# game type's gold and white blades where a plain box stood.
def window(shot, x, y, w, h):
    sx, sy = shot[0] / 800.0, shot[1] / 600.0
    return int(x * sx), int(y * sy), int(w * sx), int(h * sy)
assert stone(lobby, *window(lobby, 20, 72, 246, 32)) > 50, "the chat lobby's player rows have no border"
gold = sum(1 for (r, g, b) in pixels(password, *window(password, 620, 270, 30, 16)) if r > 200 and 150 < g < 230 and b < 100)
assert gold > 5, "the room's game-type icon is not drawn from its picture"
# The password form's panel over the chat lobby.
assert near(at(password, 250, 380), (24, 32, 48)), ("password form", at(password, 250, 380))
# Both set-up lobbies' channel tab: the online list, where the options the
# tab hides stood, shows the channel's players' names at the left of its
# rows, right of the icons' place, and nothing between them and the ratings at
# the right edge; below the two rows it stays bare, with no caption or
# label of the hidden options showing through.
for setup in (alpha_setup, bravo_setup):
    assert letters(setup, 528, 390, 8, 22) > 8, "the set-up lobby's online list shows no names"
    assert letters(setup, 602, 390, 100, 22) < 3, "the set-up lobby's online rows show markup or options"
    assert letters(setup, 512, 424, 270, 100) < 3, "options show through the set-up lobby's online list"
PY
echo "1 passed, 0 failed"
