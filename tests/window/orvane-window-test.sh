#!/usr/bin/env bash
# The game in a real window, as a person uses it: run under an X server
# (xvfb-run gives one), wait for the window, press Print, check that
# KD000.bmp appears with the window's size, then ask the program to end as
# the desktop does and expect a clean exit.
# Usage: orvane-window-test.sh <folder of orvane>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$1"
fail() { echo "$1"; cat orvane-window-test.log; exit 1; }
. "$here/windowsteps.sh"
rm -f KD[0-9][0-9][0-9].bmp
./orvane >orvane-window-test.log 2>&1 &
pid=$!
cleanup() { kill -KILL "$pid" 2>/dev/null || true; rm -f KD[0-9][0-9][0-9].bmp; }
trap cleanup EXIT

window=""
for _ in $(seq 1 300); do
  window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || { echo "orvane ended before its window showed"; cat orvane-window-test.log; exit 1; }
  sleep 0.1
done
[ -n "$window" ] || { echo "no window"; exit 1; }
print_shot_of_window "$window"

# The desktop's request to end (SIGTERM becomes the window's quit event).
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
trap - EXIT
rm -f KD[0-9][0-9][0-9].bmp
if [ "$status" -ne 0 ]; then
  echo "orvane ended with $status"
  cat orvane-window-test.log
  exit 1
fi
grep -q "the pre-loader and the graphics thread have ended" orvane-window-test.log || { echo "the graphics thread did not end"; exit 1; }
echo "1 passed, 0 failed"
