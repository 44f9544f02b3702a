# Sourced by the window runs of the two-human sample scenario ("Mire"): its
# two machines over loopback, the host from the command line (-hostgame)
# and the joining machine by address (-joinbyip) on a virtual screen of its
# own, each with a home and a runtime folder of its own (a second copy of
# the program on one runtime folder would leave at once). The caller is in
# the program's folder, exports ORVANE_GAME_PORT and defines fail.
# mire_machines <host script> <join script> <host log> <join log> <folder of the machines' homes> <the run's name in messages> [<the joining machine's program folder>]
# Without the last argument both machines run the program of the current
# folder and share its saved games.
mire_machines() {
  local host joiner status program="${7:-.}"
  mkdir -p "$5/host-home" "$5/join-home" "$5/host-run" "$5/join-run"
  chmod 700 "$5/host-run" "$5/join-run"
  # A window turns the terminate signal into a close that a stuck program
  # never reads: -k kills it after, so the run fails with its logs.
  HOME="$5/host-home" XDG_RUNTIME_DIR="$5/host-run" timeout -k 20 480 ./orvane -hostgame Mire -playername Aldis -pid 1 -pass mire \
    -inputscript "$1" >"$3" 2>&1 &
  host=$!
  until grep -q -F "KDAJoinOrHostAGame: hosting on port $ORVANE_GAME_PORT" "$3"; do
    kill -0 "$host" 2>/dev/null || fail "$6 host ended before it listened"
    sleep 0.1
  done
  # On one screen the window that opened last takes the focus, and the
  # other stops taking input.
  xvfb-run -a -s "-screen 0 1024x768x24" env HOME="$5/join-home" XDG_RUNTIME_DIR="$5/join-run" timeout -k 20 480 \
    "$program/orvane" -joinbyip 127.0.0.1 -playername Ise -pid 2 -pass fen -inputscript "$2" >"$4" 2>&1 &
  joiner=$!
  status=0
  wait "$host" || status=$?
  [ "$status" -eq 0 ] || fail "$6 host ended with $status"
  status=0
  wait "$joiner" || status=$?
  [ "$status" -eq 0 ] || fail "$6 joining machine ended with $status"
  grep -q "hot keys saved" "$3" || fail "$6 host did not end through its own shutdown"
  grep -q "hot keys saved" "$4" || fail "$6 joining machine did not end through its own shutdown"
}
# machine_folder <folder>: a program folder of the joining machine's own,
# so that its saves stay apart from the host's as on a machine of its own.
# The program reads and writes beside itself (it finds its folder from its
# own file): it is copied there, and every file and folder beside it is
# linked, the data folder entry by entry but for an empty folder of saved
# games. The caller is in the program's folder.
machine_folder() {
  local entry
  mkdir -p "$1/data/Saved Games"
  cp orvane "$1/orvane"
  for entry in *; do
    case "$entry" in orvane | data | KD[0-9][0-9][0-9].bmp | debug.log) ;; *) ln -s "$PWD/$entry" "$1/$entry" ;; esac
  done
  for entry in data/*; do
    [ "$entry" = "data/Saved Games" ] || ln -s "$PWD/$entry" "$1/$entry"
  done
}
# The log line of a script's effect by its number and name.
effect() { printf 'KDScenarioManager: effect %s "%s" runs' "$1" "$2"; }
# mark_shots: notes the shots already in the program's folder; new_shots
# then lists the shots taken since, in the order they were taken.
mark_shots() {
  shots_before=$(mktemp)
  ls KD[0-9][0-9][0-9].bmp 2>/dev/null | sort >"$shots_before" || true
}
new_shots() { ls KD[0-9][0-9][0-9].bmp 2>/dev/null | sort | comm -13 "$shots_before" -; }
