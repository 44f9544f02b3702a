#!/usr/bin/env bash
# The online service for the window runs, as a fixture: "start" runs
# orvane-lobby on loopback in a folder of its own, with the two accounts
# the runs log on with (each with the game's profile and a unique nick),
# and leaves its address, key and process beside it;
# "stop" ends it and checks that it saved its store.
# Usage: orvane-online-service.sh start <folder> <orvane-lobby> <orvane-lobby-accounts>
#        orvane-online-service.sh stop <folder>
set -euo pipefail
what="$1"
folder="$2"
if [ "$what" = stop ]; then
  [ -f "$folder/pid" ] || { echo "no service was started in $folder"; exit 1; }
  pid="$(cat "$folder/pid")"
  kill -TERM "$pid" 2>/dev/null || { echo "the service had already ended"; cat "$folder/service.err"; exit 1; }
  # It saves its store on the way out: up to 60 s on a loaded machine.
  for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; echo "the service did not end"; exit 1; fi
  grep -q '^profile' "$folder/data/store.txt" || { echo "the service left no store"; exit 1; }
  echo "the service ended"
  exit 0
fi
[ "$what" = start ] || { echo "start or stop"; exit 2; }
lobby="$3"
accounts="$4"
rm -rf "$folder"
mkdir -p "$folder"
# Two chat channels, read at start.
mkdir -p "$folder/data"
printf '%s\n' "7 Main" "8 Veterans" >"$folder/data/channels.txt"
# A session of its own, with no terminal or output of the test's: CTest
# waits for this script alone, and the service outlives it until "stop".
setsid "$lobby" --data "$folder/data" >"$folder/service.out" 2>"$folder/service.err" </dev/null &
echo $! >"$folder/pid"
for _ in $(seq 600); do grep -q '^key ' "$folder/service.out" 2>/dev/null && break; sleep 0.1; done
port="$(sed -n 's/^port //p' "$folder/service.out")"
key="$(sed -n 's/^key //p' "$folder/service.out")"
[ -n "$port" ] && [ -n "$key" ] || { echo "the service did not start"; cat "$folder/service.err"; exit 1; }
echo "127.0.0.1:$port" >"$folder/address"
echo "$key" >"$folder/key"
printf '%s\n' "alpha@example.org Orvane A alpha-pw-1" "bravo@example.org Orvane B bravo-pw-2" |
  "$accounts" "127.0.0.1:$port"
echo "the service listens on 127.0.0.1:$port"
