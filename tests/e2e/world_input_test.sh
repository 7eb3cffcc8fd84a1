#!/usr/bin/env bash
# The panel's pointer and keyboard once the world has been opened, in the real program under
# Xvfb, driven with xdotool. Seven tasks are due today. Before the world is first opened, after
# it was opened and closed with Escape, and after the hot key hid and showed the panel again,
# the same holds: the row under the pointer shows its hover buttons (the selection box, the
# "+" handle) and only that row does, also after a wheel; each shows its tip when the pointer
# rests on it; a click on "+" leaves the row closed; "+" dragged onto the next row groups the
# two tasks. Text typed right after Escape closed the world lands in the capture line (Enter
# adds it as a task). What the user sees is read from the item tree on the accessibility bus
# (a11y_tree), the world's page from the screen's pixels, the groups and tasks from the
# database file.
# Usage: world_input_test.sh <moxiwell> <screen_grab> <a11y_tree>
#        (run inside dbus-run-session and xvfb-run, 1440×900)
#
# Places on the 1440 × 900 screen: the compact panel's forest tile is centred at (1202, 488);
# a row of the list that is no group's has its check (22 × 22) at x 400 and, while hovered,
# its selection box (22 × 22) at x 1018 at the check's height, the "+" handle centred 20 left
# of the box; the open world's nursery centres the middle of seven seedlings at x 720, its left
# leaf at (711, 798).
set -uo pipefail
bin=$1
grab=$2
tree_tool=$3

source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.sh"
poll=0.3 # the accessible tree is read over the bus: not more often than this
e2e_profile
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

tree() { "$tree_tool" Moxiwell 2>/dev/null | grep -v ' hidden$'; }
# The tops of the shown 22 × 22 buttons whose left edge is at x X (X a pattern), one a line,
# top to bottom: the checks of the rows outside groups (400) and in groups (406), and the
# selection boxes (beyond 1000).
tops_at() { tree | grep -F 'push button ""' | sed -nE "s/.*\(($1), (-?[0-9]+), 22, 22\)$/\2/p"; }
# only_box_at TOP: the row whose check is at TOP shows its selection box, and no other row does.
only_box_at() { [ "$(tops_at '1[0-9]{3}')" = "$1" ]; }
tip() { tree | grep -qF -- "tool tip \"$1\""; }
compact() { tree | grep -qF 'frame "" (88, 0, 1264, 652)'; }
grouped() { [ "$(q "SELECT count(*) FROM task_groups WHERE task_ids = '[\"$1\",\"$2\"]'")" = 1 ]; }

e2e_a11y_bus

# Seven tasks due today in the category Work (at 00:01 … 00:07, so listed in that order); the
# panel opens at launch.
MOXIWELL_DB_PATH=$db timeout 120 "$bin" --panel-check > "$work/check.out" 2> "$work/check.log"
day=$(( $(date -d "today 00:00" +%s) * 1000 ))
for i in 1 2 3 4 5 6 7; do
  sqlite3 "$db" "INSERT INTO tasks (id, project_id, title, effort, created_at, due_at)
                 SELECT 't$i', id, 'Task $i', 1, 0, $day + $i * 60000
                 FROM projects WHERE name = 'Work'"
done
colour=$(q "SELECT lower(color) FROM projects WHERE name = 'Work'")
xdotool mousemove 720 880
MOXIWELL_DB_PATH=$db "$bin" > "$work/out" 2> "$work/log" &
pid=$!
if ! wait_long grep -q "show (was open: false)" "$work/log" || ! wait_long compact; then
  echo "the panel did not open"; cat "$work/log"; exit 1
fi
sleep 1.5 # the card and the column settle

# rows WHEN FIRST SECOND: the hover buttons of the first two rows outside groups (tasks FIRST
# and SECOND), grouped by "+" at the end; then a wheel over the list's first two rows.
rows() {
  local when=$1 a b c d before
  before=$(tops_at 400)
  read -r a b < <(head -2 <<<"$before" | tr '\n' ' ')
  [ -n "${b:-}" ] || { fail "$when: two rows outside groups"; return; }
  xdotool mousemove 720 $((a + 11))
  check "$when: the row under the pointer shows its hover buttons" wait_until only_box_at "$a"
  xdotool mousemove 998 $((a + 11))
  check "$when: \"+\" shows its tip" wait_until tip "Потягни на іншу задачу, щоб згрупувати"
  xdotool click 1
  sleep 0.8
  check "$when: a click on \"+\" leaves the row closed" [ "$(tops_at 400)" = "$before" ]
  xdotool mousemove 1029 $((a + 11))
  check "$when: the selection box shows its tip" wait_until tip "Вибрати"
  xdotool mousemove 998 $((a + 11)) mousedown 1
  for dy in 4 12 24 36 48 60 68; do
    xdotool mousemove 998 $((a + 11 + dy))
    sleep 0.05
  done
  sleep 0.3
  xdotool mouseup 1
  check "$when: \"+\" dragged onto the next row groups the two" wait_until grouped "$2" "$3"
  xdotool mousemove 720 880
  sleep 1 # the group settles
  read -r c d < <(tops_at '40[06]' | head -2 | tr '\n' ' ')
  xdotool mousemove 720 $((c + 11))
  wait_until only_box_at "$c"
  xdotool click 4 mousemove 720 $((d + 11))
  check "$when: after a wheel only the row now under the pointer shows its buttons" \
    wait_until only_box_at "$d"
  xdotool mousemove 720 880
}

# 1. Before the world is first opened.
rows "before the world" t1 t2

# 2. The world opened (its page takes the pointer and the keyboard) and closed with Escape.
check "the forest tile opens the world" open_world
xdotool mousemove 720 300 key Escape
check "Escape closes the world" wait_until compact
rows "after the world" t3 t4

# 3. The panel hidden and shown again by the hot key.
xdotool key ctrl+alt+t
check "the hot key hides the panel" wait_until panel_hidden
check "the hot key shows the panel" open_by_hotkey
wait_until compact
sleep 1.5
rows "after the panel was shown again" t5 t6

# 4. Typed right after Escape closed the world, a line goes to the capture line.
check "the world opens again" open_world
xdotool mousemove 720 300 key Escape
check "Escape closes it again" wait_until compact
xdotool type --delay 40 "Milk"
xdotool key Return
check "text typed right after Escape lands in the capture line" \
  wait_db "SELECT count(*) FROM tasks WHERE title = 'Milk'" 1

e2e_finish "world input"
