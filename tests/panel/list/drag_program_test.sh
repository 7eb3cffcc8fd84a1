#!/usr/bin/env bash
# The real program under Xvfb (1440×900, no window manager): three tasks due today in its
# database file, the panel opened at launch on the today tab, and xdotool dragging rows down
# and up, past every row and between two; each saved order is read back from the file.
# Usage: drag_program_test.sh <moxiwell> <screen_grab>   (run inside dbus-run-session and
# xvfb-run)
set -uo pipefail
bin=$1
grab=$2

source "$(dirname "${BASH_SOURCE[0]}")/../../support/e2e.sh"
e2e_profile
export MOXIWELL_DB_PATH=$db

# The panel self-check creates the database file and places the card.
e2e_card_place "$bin"
# The list starts below the top strip (24), the capture field (6 + 44 + 12) and the tab
# pills (32 + 12); its rows are about 62 high and 6 apart.
list_top=$((top + 24 + 6 + 44 + 12 + 32 + 12))
x=$((left + width / 2))

# Three tasks due today, at 01:00, 02:00 and 03:00: listed a1, b2, c3.
day=$(date +%Y-%m-%d)
due() { echo $(( $(date -d "$day $1" +%s) * 1000 )); }
sqlite3 "$db" "INSERT INTO tasks (id, title, effort, created_at, due_at) VALUES
  ('a1', 'Перша', 1, 0, $(due 01:00)), ('b2', 'Друга', 1, 0, $(due 02:00)),
  ('c3', 'Третя', 1, 0, $(due 03:00));" || { echo "FAILED: seeding the database"; exit 1; }

"$bin" > "$work/run.out" 2> "$work/run.log" &
pid=$!
wait_until panel_shown || { echo "FAILED: the panel did not open"; cat "$work/run.log"; exit 1; }
# A busy machine maps the window well before it draws into it: the drags wait for the three
# rows' backgrounds on the screen, then for the card's opening spring.
rows_drawn() {
  drawn '#141416' "$x" $((list_top + 30)) "$x" $((list_top + 98)) "$x" $((list_top + 166))
}
poll=0.3 # a grab of the screen is a program of its own: not more often than this
wait_long rows_drawn || { echo "FAILED: the rows were not drawn"; cat "$work/run.log"; exit 1; }
sleep 1.5

# drag_row ROW TO: presses in the middle of row ROW (0 is the first), moves to the height TO
# in small steps, releases. Drops are measured against the rows as they lay when the drag
# began, whatever the rows between do while they make room.
drag_row() {
  local from=$((list_top + 30 + $1 * 68)) to=$2 n=15 step
  xdotool mousemove "$x" "$from"
  sleep 0.3
  xdotool mousedown 1
  for step in $(seq 1 "$n"); do
    xdotool mousemove "$x" $((from + (to - from) * step / n))
    sleep 0.05
  done
  sleep 0.3
  xdotool mouseup 1
  sleep 0.5
}
# saved WHAT EXPECTED: the today tab's order in the file becomes EXPECTED.
saved() {
  local query="SELECT value FROM settings WHERE key = 'order:today'"
  if wait_db "$query" "$2"; then pass "$1: $2"; else fail "$1: the saved order is '$(q "$query")', expected '$2'"; fi
}

# Row midpoints lie 31, 99 and 167 below the list's top.
drag_row 0 $((list_top + 30 + 300))
saved "the first row dragged below the last is saved last" '["b2","c3","a1"]'
drag_row 2 $((list_top + 10))
saved "the last row dragged above the first is saved first" '["a1","b2","c3"]'
drag_row 0 $((list_top + 133))
saved "the first row dropped between the others is saved second" '["b2","a1","c3"]'
drag_row 2 $((list_top + 65))
saved "the last row dropped between the others is saved second" '["b2","c3","a1"]'

kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
pid=
e2e_finish "row drag" "$work/run.log"
