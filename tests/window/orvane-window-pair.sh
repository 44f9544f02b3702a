# shellcheck shell=bash
# Sourced by the window runs of two machines on one computer. Each machine
# is a real window under a virtual X server of its own, with a home,
# settings, runtime folder and copy of the game of its own, as two
# computers have two screens and two installations: on one display the
# second window would take the focus and the first would stand still, and
# the program lets one copy run per runtime folder. Screenshots go to each
# machine's game folder. The caller sets `here` (its own folder), then:
#   pair_setup <run name> <xvfb-run> <folder of orvane> <side> <script> <side> <script>
#     makes $work (removed at exit unless ORVANE_KEEP_RUN is set), the cue
#     folder $cues (a script's "wait @x" waits for cue x), each side's copy
#     of the game without old screenshots, and $port, a port of this run
#     alone for the machines' game port;
#   pair_run <side> <seconds> [NAME=value ...]
#     starts the side's program with its script, those settings and a time
#     limit, in a process group of its own that is ended whole at exit (so
#     a failed run leaves no program behind); its log is $work/<side>.log;
#   await <side> <text>: waits up to 120 s for a line of the side's log;
#   cue <name>: lets the scripts waiting for it go on;
#   shot <side> <file>: waits up to 60 s for the side's screenshot;
#   fail <text>: prints it with both logs and fails;
#   pair_finish: waits for both programs and fails unless both ended with 0.
# Waits are on log lines and files only, with no busy loop (logcue.py).

pair_pids=()
pair_watchers=()
pair_sides=()

# Asked first, then killed.
pair_end_group() {
  kill -TERM -- "-$1" 2>/dev/null || return 0
  for _ in $(seq 100); do kill -0 -- "-$1" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL -- "-$1" 2>/dev/null || true
}

pair_cleanup() {
  for pid in "${pair_watchers[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pair_pids[@]}"; do pair_end_group "$pid"; done
  [ -n "${ORVANE_KEEP_RUN:-}" ] || rm -rf "$work"
}

pair_setup() {
  local name="$1" game
  pair_xvfb="$2"
  game="$(cd "$3" && pwd)"
  pair_sides=("$4" "$6")
  work="$(mktemp -d "/tmp/orvane-$name-XXXXXX")"
  trap pair_cleanup EXIT
  cues="$work/cues"
  mkdir -p "$cues"
  for side in "$4" "$6"; do
    mkdir -p "$work/$side"
    cp -a "$game" "$work/$side/game"
    rm -f "$work/$side/game"/KD[0-9][0-9][0-9].bmp
  done
  sed "s|wait @|wait $cues/|" "$5" >"$work/$4.script"
  sed "s|wait @|wait $cues/|" "$7" >"$work/$6.script"
  port=$(python3 -c 'import socket;s=socket.socket();s.bind(("127.0.0.1",0));print(s.getsockname()[1])')
}

pair_run() {
  local side="$1" seconds="$2"
  shift 2
  mkdir -p "$work/$side/runtime"
  chmod 700 "$work/$side/runtime"
  setsid bash -c 'work="$1" side="$2" seconds="$3" xvfb="$4" port="$5"
    shift 5
    cd "$work/$side" && env HOME="$work/$side" XDG_CONFIG_HOME="$work/$side/config" XDG_RUNTIME_DIR="$work/$side/runtime" \
      ORVANE_GAME_PORT="$port" "$@" timeout -k 20 "$seconds" "$xvfb" -a -s "-screen 0 1024x768x24" \
      "$work/$side/game/orvane" -inputscript "$work/$side.script" >"$work/$side.log" 2>&1
    echo $? >"$work/$side.status"' run "$work" "$side" "$seconds" "$pair_xvfb" "$port" "$@" &
  pair_pids+=($!)
}

fail() {
  echo "$1"
  for side in "${pair_sides[@]}"; do echo "---- $side"; cat "$work/$side.log" 2>/dev/null || true; done
  exit 1
}

await() {
  local side="$1" text="$2"
  timeout 120 python3 "$here/logcue.py" "$work/$side.log" "$text" & pair_watchers+=($!)
  wait "${pair_watchers[-1]}" || fail "the $side never logged \"$text\""
}

cue() { : >"$cues/$1"; }

shot() {
  timeout 60 python3 "$here/logcue.py" --exists "$work/$1/game/$2" & pair_watchers+=($!)
  wait "${pair_watchers[-1]}" || fail "the $1 took no $2"
}

pair_finish() {
  wait "${pair_pids[@]}" || true
  for side in "${pair_sides[@]}"; do
    [ "$(cat "$work/$side.status" 2>/dev/null)" = 0 ] || fail "the $side ended with $(cat "$work/$side.status" 2>/dev/null)"
  done
}
