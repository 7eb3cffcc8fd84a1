#!/usr/bin/env bash
# The main road in the real program under Xvfb with a fresh profile, driven with xdotool:
# Control+Alt+T opens the panel; a typed line and Enter add a task; its row's check completes
# it and the undo toast names it; "Скасувати" reopens it; completed again, the toast leaves
# after 5 s; the history sheet lists it under today and restoring it reopens it.
# Every step is read back from the database file (sqlite3) and from the program's item tree
# as the accessibility bus shows it (a11y_tree).
# Usage: main_road_test.sh <moxiwell> <letter_keys> <a11y_tree>
#        (run inside dbus-run-session and xvfb-run, 1440×900, -noreset)
set -uo pipefail
bin=$1
keys=$2
tree_tool=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../support/e2e.sh"
poll=0.2 # the accessible tree is read over the bus: not more often than this
# The program's accessible tree: "role "name" (x, y, w, h)" a line, " hidden" when not shown.
tree() { "$tree_tool" Moxiwell 2>/dev/null; }
# shown ROLE NAME: an object of that role and name is on screen
shown() { tree | grep -v ' hidden$' | grep -qF -- "$1 \"$2\""; }
gone() { ! shown "$1" "$2"; }
# centre ROLE NAME: the screen centre of the first shown object of that role and name
centre() {
  tree | grep -v ' hidden$' | grep -F -- "$1 \"$2\"" | head -1 \
    | sed -E 's/.*\((-?[0-9]+), (-?[0-9]+), ([0-9]+), ([0-9]+)\)$/\1 \2 \3 \4/' \
    | awk '{ printf "%d %d\n", $1 + $3 / 2, $2 + $4 / 2 }'
}
click_at() { [ $# -eq 2 ] || { echo "nothing to click"; return 1; }; xdotool mousemove "$1" "$2" click 1; sleep 0.4; }
# row_check: the screen centre of the task row's check (the list's one 22 × 22 button; the
# row itself shows no accessible text)
row_check() {
  tree | grep -v ' hidden$' | grep -F 'push button ""' | grep -E ', 22, 22\)$' | head -1 \
    | sed -E 's/.*\((-?[0-9]+), (-?[0-9]+), ([0-9]+), ([0-9]+)\)$/\1 \2 \3 \4/' \
    | awk '{ printf "%d %d\n", $1 + $3 / 2, $2 + $4 / 2 }'
}
has_row() { [ -n "$(row_check)" ]; }
# The history button sits centred under the list's last row, 62 below its check's centre.
click_history() {
  local at
  at=$(row_check)
  [ -n "$at" ] || { echo "no row on screen"; return 1; }
  click_at 720 $(( ${at#* } + 62 ))
}
click_on() { # click_on ROLE NAME
  local at
  at=$(centre "$1" "$2")
  [ -n "$at" ] || { echo "no $1 \"$2\" on screen"; return 1; }
  # shellcheck disable=SC2086
  click_at $at
}

e2e_profile
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

line="Зателефонувати Олені завтра о 10 #Family"
title="Зателефонувати Олені"
"$keys" "$line" || { echo "could not put the letters on keys"; exit 1; }
# The accessibility bus is up before the program looks for it.
e2e_a11y_bus

xdotool mousemove 720 800
# A login launch keeps the panel closed until the hot key opens it.
MOXIWELL_DB_PATH=$db "$bin" --autostart > "$work/out" 2> "$work/log" &
pid=$!

# 1. Control+Alt+T opens the panel (the hot key is grabbed once launching has finished).
check "Control+Alt+T opens the panel" open_by_hotkey
sleep 1.5 # the card and the column settle
check "the panel's window is in the item tree" wait_until shown frame ""
[ "$(q "SELECT count(*) FROM tasks")" = "0" ] || fail "a fresh profile has no task"

# 2. The typed line and Enter add the task; the panel switches to the all tab.
xdotool type --delay 40 "$line"
sleep 0.3
xdotool key Return
check "Enter adds the task" wait_db "SELECT count(*) FROM tasks" 1
id=$(q "SELECT id FROM tasks")
due=$(( $(date -d "tomorrow 10:00" +%s) * 1000 ))
got=$(q "SELECT t.title || '|' || t.due_at || '|' || coalesce(t.completed_at, 'open') || '|' || p.name
         FROM tasks t LEFT JOIN projects p ON p.id = t.project_id")
check "stored: title, due tomorrow at 10:00, open, Family ($got)" \
  test "$got" = "$title|$due|open|Family"
# Due tomorrow, the task is listed under the all tab only: its row showing is the switch.
check "its row is in the list (the all tab)" wait_until has_row

# 3. The row's check completes it; the toast names the task.
# shellcheck disable=SC2046
click_at $(row_check)
check "the check completes the task" wait_db "SELECT completed_at IS NOT NULL FROM tasks WHERE id = '$id'" 1
check "the toast shows the title" wait_until shown label "$title"
check "the toast offers Скасувати" shown "push button" "Скасувати"

# 4. "Скасувати" reopens it and the toast leaves.
click_on "push button" "Скасувати"
check "Скасувати reopens the task" wait_db "SELECT completed_at IS NULL FROM tasks WHERE id = '$id'" 1
check "the toast leaves after undo" wait_until gone "push button" "Скасувати"

# 5. Completed again: the toast shows, and leaves by itself 5 s later; the task stays done.
# The tree is read over and over from the click on: when the toast was last seen and when it
# was first missing, in seconds after the click.
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }
clicked=$(now)
# shellcheck disable=SC2046
click_at $(row_check)
seen=; left=
for _ in $(seq 200); do
  if shown "push button" "Скасувати"; then
    seen=$(since "$clicked")
  elif [ -n "$seen" ]; then
    left=$(since "$clicked"); break
  fi
  [ "$(since "$clicked" | cut -d. -f1)" -ge 12 ] && break
done
check "the check completes it again" test "$(q "SELECT completed_at IS NOT NULL FROM tasks WHERE id = '$id'")" = 1
check "the toast shows again, still there 3 s on (last seen at ${seen:-never} s)" \
  awk -v t="${seen:-0}" 'BEGIN { exit !(t >= 3) }'
check "the toast leaves by itself 5 s on (gone at ${left:-never} s)" \
  awk -v t="${left:-0}" 'BEGIN { exit !(t >= 4.8 && t < 9) }'
check "the task stays completed" test "$(q "SELECT completed_at IS NOT NULL FROM tasks WHERE id = '$id'")" = 1

# 6. The history sheet lists it under today; restoring it reopens it.
# (A click that lands while the list still moves may miss: then the sheet is not open, and
# the button is clicked again.)
opened=1
for _ in 1 2 3; do
  sleep 0.5
  click_history
  wait_until shown heading "СЬОГОДНІ · 1" && { opened=0; break; }
done
check "the history sheet opens with today's day" test "$opened" -eq 0
check "the task is listed under today" shown label "$title"
click_on "push button" "Повернути у відкриті"
check "restoring reopens the task" wait_db "SELECT completed_at IS NULL FROM tasks WHERE id = '$id'" 1
check "its row and its day leave the sheet" wait_until gone heading "СЬОГОДНІ · 1"
check "the sheet is empty" shown label "Тут з'являтимуться виконані задачі"

[ "$failures" -eq 0 ] || { echo "--- item tree"; tree; }
e2e_finish "main road"
