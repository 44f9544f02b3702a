#!/usr/bin/env bash
# The game in a real window, as a person uses it: run under an X server
# (xvfb-run gives one), wait for the window, press Print, check that
# KD000.bmp appears with the window's size, then ask the program to end as
# the desktop does and expect a clean exit.
# Usage: orvane-window-test.sh <folder of orvane>
set -euo pipefail
cd "$1"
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
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window $window: ${WIDTH}x${HEIGHT}"

xdotool windowfocus --sync "$window" || true
xdotool key --window "$window" Print
# The shot is made empty first, then filled: wait for its header.
for _ in $(seq 1 300); do
  [ -f KD000.bmp ] && [ "$(stat -c %s KD000.bmp)" -gt 54 ] && break
  sleep 0.1
done
[ -f KD000.bmp ] || { echo "no KD000.bmp"; cat orvane-window-test.log; exit 1; }
read -r shot_width shot_height < <(od -An -t u4 -j 18 -N 8 KD000.bmp)
echo "KD000.bmp: ${shot_width}x${shot_height}"
[ "$shot_width" = "$WIDTH" ] && [ "$shot_height" = "$HEIGHT" ] || { echo "the shot is not the window's size"; exit 1; }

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
