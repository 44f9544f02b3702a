# Steps the window tests share; sourced, with the program's folder current
# and a fail function defined.

# make_quick_save <script> <log> <folder> <name> <listing>: one run of orvane
# with the quick-save script; its first save, which <listing> (the folder's
# names before the run) must not hold, is renamed to <name> in <folder>. The
# caller removes every save the run made (the script presses F9 twice).
make_quick_save() {
  local script="$1" log="$2" folder="$3" name="$4" listing="$5" status=0 line saved
  timeout -k 20 180 ./orvane -inputscript "$script" >"$log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "the run making the save ended with $status"
  line=$(grep -m1 'KDUIEMGInGameLoadAndSave: every machine saved' "$log") || fail "the run saved no game"
  saved=${line#*saved \"}
  saved=${saved%\"}
  [ -f "$folder/$saved" ] || fail "no \"$saved\" in $folder"
  grep -qxF "$saved" "$listing" && fail "\"$saved\" was there before the run"
  mv "$folder/$saved" "$folder/$name"
}

# print_shot_of_window <window>: presses Print in the window and checks that
# KD000.bmp appears with the window's size (sets WIDTH and HEIGHT).
print_shot_of_window() {
  local window="$1" shot_width shot_height
  eval "$(xdotool getwindowgeometry --shell "$window")"
  echo "window $window: ${WIDTH}x${HEIGHT}"
  xdotool windowfocus --sync "$window" || true
  xdotool key --window "$window" Print
  # The shot is made empty first, then filled: wait for its header.
  for _ in $(seq 1 300); do
    [ -f KD000.bmp ] && [ "$(stat -c %s KD000.bmp)" -gt 54 ] && break
    sleep 0.1
  done
  [ -f KD000.bmp ] || fail "no KD000.bmp"
  read -r shot_width shot_height < <(od -An -t u4 -j 18 -N 8 KD000.bmp)
  echo "KD000.bmp: ${shot_width}x${shot_height}"
  [ "$shot_width" = "$WIDTH" ] && [ "$shot_height" = "$HEIGHT" ] || fail "the shot is not the window's size"
}
