#!/usr/bin/env bash
# Two machines meet in the game set-up lobby, each a real window under the
# virtual X server, on loopback: the host hosts from the multiplayer
# screen and the joining machine joins it from its list of games found on
# the network (the game port's search over loopback). The host changes the
# map size, the starting epoch and the joining player's team; the joining
# player steps its colour and civilization and chats. Both pictures of the
# lobby show the same rows and options; Start counts down 5 to 1 on both
# machines and starts loading once, with one seed; both loading screens
# place the two players in two columns (by their logs: while a machine
# loads, its interface takes no input, so no script can photograph it)
# before the game form, shown on both.
# Each machine has a virtual X server and a copy of the game folder of its
# own (orvane-window-pair.sh).
# Usage: orvane-lobby-two-machines-test.sh <xvfb-run> <folder of orvane> <host script> <joining script>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=orvane-window-pair.sh
. "$here/orvane-window-pair.sh"
pair_setup lobby "$1" "$2" host "$3" join "$4"
# The host listens on the run's own port; the joining machine looks for it
# there.
run() { pair_run "$1" 240; }
run host
await host "KDAJoinOrHostAGame: hosting on port $port"
run join
cue hosted
# The joining machine finds the game on the network and joins it from the list.
await join "KDAFindGames: games listed: 1"
cue listed
await join "KDAJoinOrHostAGame: joining the game found at"
await join "KDClient: admitted to slot 1"
cue joined
# The host's picture of the lobby as the joining player found it comes
# before anyone changes anything.
shot host KD000.bmp
cue before
# The changes cross the network in a few passes; the chat line is the
# joining machine's last: once it has reached the host, the host's own
# changes, made as the joining player began its own, have a while more.
await host "KDMChat: a line from"
sleep 3
cue settled
shot host KD001.bmp
shot join KD000.bmp
cue shot
await host "the game begins"
cue begun-host
await join "the game begins"
cue begun-join
shot host KD002.bmp
shot join KD001.bmp
cue done
pair_finish
# Both count down 5 to 1, in that order, once.
for side in host join; do
  [ "$(grep -o 'KDLobbyCountdownTick: [0-9]*' "$work/$side.log" | tr '\n' ' ')" = \
    "KDLobbyCountdownTick: 5 KDLobbyCountdownTick: 4 KDLobbyCountdownTick: 3 KDLobbyCountdownTick: 2 KDLobbyCountdownTick: 1 " ] ||
    fail "the $side did not count down 5 to 1 once"
done
# The host sends one start for two humans, and both machines load once
# with its seed.
sent=$(grep -c -F "KDMStartLoading: 2 humans, seed " "$work/host.log" || true)
[ "$sent" -eq 1 ] || fail "the host sent $sent starts"
seed=$(grep -F "KDMStartLoading: 2 humans, seed " "$work/host.log" | sed 's/.*seed //')
for side in host join; do
  [ "$(grep -c -F "KDMStartLoading: loading for 2 players, seed " "$work/$side.log" || true)" -eq 1 ] ||
    fail "the $side did not start loading once"
  grep -q -x -F "KDMStartLoading: loading for 2 players, seed $seed" "$work/$side.log" ||
    fail "the $side loaded with another seed than $seed"
  line() { grep -n -m1 -F "$1" "$work/$side.log" | cut -d: -f1; }
  [ "$(line "KDLobbyCountdownTick: 1")" -lt "$(line "KDMStartLoading: loading")" ] &&
    [ "$(line "KDMStartLoading: loading")" -lt "$(line "KDUIESSEOpen: loading screen")" ] &&
    [ "$(line "KDUIESSEOpen: loading screen")" -lt "$(line "the game begins")" ] ||
    fail "the $side's countdown, start, loading screen and game came out of order"
  # The joining player (slot 1, team 1) alone on the left, the host (slot
  # 0, team 2) alone on the right.
  [ "$(grep -F "KDLoadScreenShowPlayers: " "$work/$side.log" | tr '\n' ' ')" = \
    "KDLoadScreenShowPlayers: bar 36 (left column) shows slot 1 KDLoadScreenShowPlayers: bar 40 (right column) shows slot 0 " ] ||
    fail "the $side's loading screen did not put the teams in two columns"
done
cd "$work"
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$here" python3 - <<'PY' || fail "the screenshots do not show the same lobby and two columns of players"
from screenshots import load, alike, ink, at
before = load("host/game/KD000.bmp")
host, join = load("host/game/KD001.bmp"), load("join/game/KD000.bmp")
host_game, join_game = load("host/game/KD002.bmp"), load("join/game/KD001.bmp")
sx, sy = host[0] / 800.0, host[1] / 600.0
def box(x, y, w, h):
    return int(x * sx), int(y * sy), int(w * sx), int(h * sy)
# What each machine changed: the host's team, map size and starting
# epoch; the joining player's team, colour and civilization.
changed = {"host's team": (176, 50, 70, 22), "map size": (625, 78, 160, 22), "starting epoch": (625, 106, 160, 22),
           "joining player's team": (176, 76, 70, 22), "joining player's civilization": (288, 76, 140, 22)}
for name, rect in changed.items():
    assert not alike(before, host, *box(*rect)), (name, "unchanged on the host")
assert at(before, 267, 87) != at(host, 267, 87), ("the joining player's colour unchanged", at(host, 267, 87))
# Both machines show the same two rows, options and chat.
same = {"rows": (20, 50, 480, 48), "options": (625, 50, 160, 162), "chat": (20, 470, 480, 78)}
for name, rect in same.items():
    assert alike(host, join, *box(*rect)), (name, "differ between the machines")
for x, y in ((267, 61), (267, 87), (520, 232), (520, 258)):
    assert at(host, x, y) == at(join, x, y), ("colours differ", x, y, at(host, x, y), at(join, x, y))
assert sum(ink(join, *box(20, 470, 480, 78))) > 20, "no chat line"
# Then the game form on both.
for shot in (host_game, join_game):
    assert at(shot, 700, 470) == (44, 38, 30), ("game panel", at(shot, 700, 470))
PY
echo "1 passed, 0 failed"
