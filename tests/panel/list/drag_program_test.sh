#!/usr/bin/env bash
# The real program under Xvfb (1440×900, no window manager): three tasks due today in its
# database file, the panel opened at launch on the today tab, and xdotool dragging the first
# row below the last one; the saved order is then read back from the file.
# Usage: drag_program_test.sh <moxiwell>   (run inside dbus-run-session and xvfb-run)
set -uo pipefail
bin=$1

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
wait_for "$work/run.log" "show (was open: false)" || { echo "FAILED: the panel did not open"; cat "$work/run.log"; exit 1; }
sleep 1.5 # the card's opening spring

# Press in the middle of the first row, move down past the last row in small steps, release.
y=$((list_top + 30))
xdotool mousemove "$x" "$y"
sleep 0.3
xdotool mousedown 1
for step in $(seq 1 15); do
  xdotool mousemove "$x" $((y + step * 20))
  sleep 0.05
done
sleep 0.3
xdotool mouseup 1
sleep 0.5

order=$(sqlite3 "$db" "SELECT value FROM settings WHERE key = 'order:today'")
expected='["b2","c3","a1"]'
if [ "$order" = "$expected" ]; then
  echo "ok: the dragged row is saved last: $order"
else
  echo "FAILED: the saved order is '$order', expected '$expected'"
  cat "$work/run.log"
  exit 1
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
pid=
exit 0
