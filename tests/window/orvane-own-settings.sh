# shellcheck shell=bash
# Sourced by the window runs that start in a settings folder of their own
# or open the sample scenario "Vale" from the scenario list. In the game's
# folder:
#   own_settings <folder> [<registry line> ...]
#     points the game at that settings folder (XDG_CONFIG_HOME) and stores
#     display settings that skip the hardware check, followed by the given
#     lines: the plainest settings the check picks for a software renderer
#     lock the camera's view;
#   vale_script <template> <script>
#     writes the template with VALE_ROW replaced by the list line of
#     "Vale": the list shows the compiled scenarios sorted by name, a line
#     every 18 window pixels from y 86, and other samples may come first.

own_settings() {
  local folder="$1"
  shift
  export XDG_CONFIG_HOME="$folder"
  mkdir -p "$folder/orvane"
  printf '%s\n' 'orvane-registry	1' 'key	Software' 'key	Software\\Corvanta' 'key	Software\\Corvanta\\Orvane' \
    'dword	Need To Auto-Detect Settings	0' 'dword	System RAM Size	4294967295' 'dword	Graphics Device ID	0' \
    "$@" >"$folder/orvane/registry.txt"
}

vale_script() {
  [ -f data/Scenarios/Vale.scn ] || { echo "the sample scenario Vale was not compiled"; exit 1; }
  local row
  row=$(ls data/Scenarios/*.scn | sed 's|.*/||; s|\.scn$||' | LC_ALL=C sort | grep -n -x -F Vale | cut -d: -f1)
  [ -n "$row" ] || { echo "no Vale line in the scenario list"; exit 1; }
  sed "s/VALE_ROW/$((86 + 18 * (row - 1)))/" "$1" >"$2"
}
