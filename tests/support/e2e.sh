# Shared steps of the end-to-end scripts that drive the real program under Xvfb. A script
# sources this file right after `set -uo pipefail`; it gets a throwaway folder `$work`
# (removed on exit, together with the processes in `$pid` and `pids`), the pass/fail
# counters and the waiting helpers below.

work=$(mktemp -d)
pid=
pids=()
e2e_cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap e2e_cleanup EXIT

failures=0
pass() { echo "ok: $1"; }
fail() { echo "FAILED: $1"; failures=$((failures + 1)); }
check() { # check NAME COMMAND...
  local name=$1; shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}
# qml_warnings: the QML warnings and errors the program printed into the files of $work
# (its standard output and error): a script exception, a failed binding, console output.
qml_warnings() {
  grep -HE 'qml: |\.qml:[0-9]+|TypeError|ReferenceError' "$work"/*.log "$work"/*.out 2>/dev/null
}
# e2e_finish WHAT [LOG] [LABEL]: the closing line and status; on failure LOG is shown. Any
# QML warning in the program's output fails the run.
e2e_finish() {
  local warnings
  if warnings=$(qml_warnings); then fail "the program printed QML warnings:"; echo "$warnings"; fi
  if [ "$failures" -eq 0 ]; then echo "$1 end to end: all passed"; exit 0; fi
  echo "--- ${3:-program log}"; cat "${2:-$work/log}"
  exit 1
}

# wait_within SECONDS COMMAND...: until the command succeeds (SECONDS at most), tried every
# $poll seconds (a script whose checks are slow to run sets a longer one).
poll=0.1
wait_within() {
  local tries
  tries=$(awk -v s="$1" -v p="$poll" 'BEGIN { print int(s / p) }')
  shift
  for _ in $(seq "$tries"); do
    "$@" > /dev/null 2>&1 && return 0
    sleep "$poll"
  done
  return 1
}
# wait_until COMMAND...: until the command succeeds, 10 s at most.
wait_until() { wait_within 10 "$@"; }
# wait_long COMMAND...: the same for a minute at most, for what a busy machine may take long
# over (a sanitized program's first frame) and only a hung program never does.
wait_long() { wait_within 60 "$@"; }
# wait_for FILE TEXT [COUNT]: until FILE holds TEXT at least COUNT times (10 s at most).
wait_for() {
  local count=${3:-1}
  for _ in $(seq 100); do
    [ "$(grep -cF -- "$2" "$1" 2>/dev/null)" -ge "$count" ] && return 0
    sleep 0.1
  done
  return 1
}

# The database file the program is pointed at, read with sqlite3.
db=$work/orbel.db
q() { sqlite3 -readonly "$db" "$1" 2>/dev/null; }

# start_with_seedling: puts one open task in the category Work into the database ($colour is
# that category's colour, the task's seedling in the world), starts the program on it ($pid,
# its output in $work/out and $work/log) with the pointer away from the top edge, and waits
# until the panel it opens at launch has settled.
start_with_seedling() {
  sqlite3 "$db" "INSERT INTO tasks (id, project_id, title, effort, created_at)
                 SELECT 'seed1', id, 'Полити сад', 1, 0 FROM projects WHERE name = 'Work'"
  colour=$(q "SELECT lower(color) FROM projects WHERE name = 'Work'")
  xdotool mousemove 720 880
  MOXIWELL_DB_PATH=$db "$bin" > "$work/out" 2> "$work/log" &
  pid=$!
  wait_for "$work/log" "show (was open: false)" || { echo "the panel did not open"; cat "$work/log"; exit 1; }
  sleep 1.5 # the card and the column settle
}
# What the screen shows, read with screen_grab (its path in `grab`, which the script sets).
# pixels X Y [X Y]...: each pixel's colour ("#rrggbb"), one a line, all from one picture.
pixels() { "$grab" - "$@" 2>/dev/null; }
# drawn COLOUR X Y [X Y]...: every one of those pixels has that colour.
drawn() { local colour=$1; shift; [ "$(pixels "$@" | sort -u)" = "$colour" ]; }
# The open world's nursery, on the 1440 x 900 screen: leaf_is COLOUR: the left leaf of the
# middle seedling (711, 798) shows that colour. open_world: a click on the compact panel's
# forest tile (1202, 488), then until the seedling of the category colour $colour shows.
leaf_is() { [ "$(pixels 711 798)" = "$1" ]; }
open_world() {
  xdotool mousemove 1202 488 click 1
  local before=$poll status
  poll=1
  wait_until leaf_is "$colour"
  status=$?
  poll=$before
  return $status
}
# wait_db QUERY VALUE: until QUERY gives VALUE (10 s at most).
wait_db() {
  for _ in $(seq 100); do
    [ "$(q "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

# e2e_card_place PROGRAM: runs the panel self-check (which also creates the database file)
# and sets `left`, `top` and `width` to the panel card's place on the 1440 × 900 screen,
# counted from its top-left corner. Ends the script when the self-check reports no panel.
e2e_card_place() {
  "$1" --panel-check > "$work/check.out" 2> "$work/check.log"
  local frame card fx fy fh cx cy cw
  frame=$(grep -m1 '^panel frame' "$work/check.out")
  card=$(grep -m1 'PanelCard' "$work/check.out")
  if [ -z "$frame" ] || [ -z "$card" ] || [ ! -f "$db" ]; then
    echo "FAILED: the panel self-check did not report the panel"; cat "$work/check.out" "$work/check.log"
    exit 1
  fi
  # "panel frame (x, y, w, h)" counts y from the screen's bottom; the card is in the window.
  local numbers='s/.*\(([-0-9.]+), ([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\).*/\1 \2 \3 \4/'
  read -r fx fy _ fh < <(sed -E "$numbers" <<<"$frame")
  read -r cx cy cw _ < <(sed -E "$numbers" <<<"$card")
  left=$(awk -v a="$fx" -v b="$cx" 'BEGIN { print int(a + b) }')
  top=$(awk -v y="$fy" -v h="$fh" -v c="$cy" 'BEGIN { print int(900 - y - h + c) }')
  width=${cw%.*}
}

# A fresh profile under $work and the X11 platform plugin.
e2e_profile() {
  export HOME=$work/home
  export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
  export XDG_RUNTIME_DIR=$work/run
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  export QT_QPA_PLATFORM=xcb
}

# e2e_a11y_bus: starts this run's own accessibility bus (after e2e_profile). The bus starts on
# demand with the session bus's environment; given this run's runtime folder and display, its
# socket is this run's own (without them it would be one path shared with every other run on
# the machine, which a later run takes over).
e2e_a11y_bus() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.UpdateActivationEnvironment \
    "{'XDG_RUNTIME_DIR': '$XDG_RUNTIME_DIR', 'DISPLAY': '$DISPLAY', 'XAUTHORITY': '${XAUTHORITY:-}'}" \
    > /dev/null
  gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.a11y.Bus.GetAddress > /dev/null || { echo "no accessibility bus"; exit 1; }
}

# What the user sees of the program on the 1440 × 900 screen, asked of the X server.
# shown_windows: the program's windows that are mapped and viewable, one id a line.
shown_windows() { xdotool search --onlyvisible --class moxiwell 2>/dev/null | sort; }
# window_geometry ID: "x y width height" on the screen.
window_geometry() {
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}
# panel_shown: one of the program's windows is on screen where the panel opens, at the top
# centre; panel_hidden: none of the program's windows is on screen.
panel_shown() {
  local w
  for w in $(shown_windows); do
    [ "$(window_geometry "$w")" = "88 0 1264 652" ] && return 0
  done
  return 1
}
panel_hidden() { [ -z "$(shown_windows)" ]; }
# panel_focused: the keyboard goes to one of the program's shown windows.
panel_focused() { shown_windows | grep -qx "$(xdotool getwindowfocus 2>/dev/null)"; }

# open_by_hotkey [LOG]: Control+Alt+T opens the panel (one already on screen is left open).
# The program whose log is LOG ($work/log by default) grabs the key while launching and
# logs "hotkey registered"; the key is pressed once after that. A press before the grab
# would be lost, and a second press while a busy program is still taking the first would
# close the panel again.
hotkey_lines() { grep -cE -- "$2" "$1" 2>/dev/null; }
presses_after() { [ "$(hotkey_lines "$1" 'hotkey$')" -gt "$2" ]; } # LOG N
open_by_hotkey() {
  local log=${1:-$work/log} presses
  panel_shown && return 0
  wait_long grep -q 'hotkey registered$' "$log" || return 1
  presses=$(hotkey_lines "$log" 'hotkey$')
  xdotool key ctrl+alt+t
  wait_long presses_after "$log" "$presses" && wait_long panel_shown
}

# Several instances of the program side by side, each with a profile of its own under
# $work/NAME and its own database file $work/NAME.db (its output in $work/NAME.out and .log).
# e2e_instance NAME SETTINGS [VAR=VALUE...]: writes SETTINGS (lines of the [General] group)
# into the profile's settings file, once, and starts the program with the variables given;
# its process id is in `instance_pid` and in `pids`.
e2e_instance() {
  local name=$1 settings=$2 home=$work/$1
  shift 2
  mkdir -p "$home/.config/Moxiwell" "$home/run"
  chmod 700 "$home/run"
  [ -f "$home/.config/Moxiwell/Moxiwell.conf" ] || printf '[General]\n%s\n' "$settings" > "$home/.config/Moxiwell/Moxiwell.conf"
  env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_RUNTIME_DIR="$home/run" MOXIWELL_DB_PATH="$work/$name.db" "$@" \
    "$bin" >> "$work/$name.out" 2>> "$work/$name.log" &
  instance_pid=$!
  pids+=("$instance_pid")
}
# e2e_wait_in FILE QUERY VALUE [SECONDS]: until QUERY on the SQLite file FILE gives VALUE
# (45 s by default: a sync timer period on each side and the debounce).
e2e_wait_in() {
  local file=$1 query=$2 value=$3 seconds=${4:-45}
  for _ in $(seq $((seconds * 10))); do
    [ "$(sqlite3 -readonly "$file" "$query" 2>/dev/null)" = "$value" ] && return 0
    sleep 0.1
  done
  return 1
}
