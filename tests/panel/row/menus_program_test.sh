#!/usr/bin/env bash
# The panel's menus in the real program under Xvfb (1440×900, no window manager), driven with
# xdotool and read through the accessibility bus (a11y_tree): seven tasks due today, each with
# a 15-minute reminder and a note. The seventh row's context menu, opened near the card's
# bottom edge, copies the task with its note; expanded, the same (last) row's editor ends near
# the card's bottom edge, and its reminder menu sets "За 1 день", read back from the database
# file. Each menu is drawn inside the card, and the panel stays open.
# Usage: menus_program_test.sh <moxiwell> <a11y_tree>
#        (run inside dbus-run-session and xvfb-run, 1440×900, -noreset)
set -uo pipefail
bin=$1
tree_tool=$2

source "$(dirname "${BASH_SOURCE[0]}")/../../support/e2e.sh"
poll=0.2 # the accessible tree is read over the bus: not more often than this
e2e_profile
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export MOXIWELL_DB_PATH=$db
e2e_a11y_bus

# The program's accessible tree: "role "name" (x, y, w, h)" a line, " hidden" when not shown.
tree() { "$tree_tool" Moxiwell 2>/dev/null | grep -v ' hidden$'; }
shown() { tree | grep -qF -- "$1 \"$2\""; }
# rect ROLE NAME: "x y w h" of the first shown object of that role and name.
rect() {
  tree | grep -F -- "$1 \"$2\"" | head -1 \
    | sed -E 's/.*\((-?[0-9]+), (-?[0-9]+), ([0-9]+), ([0-9]+)\)$/\1 \2 \3 \4/'
}
# checks: the "x y" of every task row's check (the leftmost 22 × 22 buttons; the widget
# column has one too), top to bottom.
checks() {
  tree | grep -F 'push button ""' | grep -E ', 22, 22\)$' \
    | sed -E 's/.*\((-?[0-9]+), (-?[0-9]+), 22, 22\)$/\1 \2/' | sort -n -k1 -k2 \
    | awk 'NR == 1 { x = $1 } $1 == x'
}
panel_open() { ! grep -qF "hide (was open: true)" "$work/log"; }
# inside_card X Y W H: the rectangle lies on the card.
inside_card() {
  [ "$1" -ge "$left" ] && [ $(($1 + $3)) -le "$card_right" ] && [ "$2" -ge "$top" ] \
    && [ $(($2 + $4)) -le "$card_bottom" ]
}

# The panel self-check creates the database file and places the card.
e2e_card_place "$bin"
card_height=$(grep -m1 'PanelCard' "$work/check.out" \
  | sed -E 's/.*\(([-0-9.]+), ([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\).*/\4/')
card_right=$((left + width))
card_bottom=$((top + ${card_height%.*}))

day=$(date +%Y-%m-%d)
due() { echo $(( $(date -d "$day $1" +%s) * 1000 )); }
for i in 1 2 3 4 5 6 7; do
  sqlite3 "$db" "INSERT INTO tasks (id, title, notes, effort, created_at, due_at, remind_before)
                 VALUES ('r$i', 'Задача $i', 'Нотатка $i', 1, 0, $(due "0$i:00"), 15)" \
    || { echo "FAILED: seeding the database"; exit 1; }
done

# The panel opens at launch on the today tab.
"$bin" > "$work/out" 2> "$work/log" &
pid=$!
wait_for "$work/log" "show (was open: false)" || { fail "the panel opens"; e2e_finish "menus"; }
sleep 1.5 # the card's opening spring
rows_shown() { [ "$(checks | wc -l)" -ge 7 ]; }
check "seven rows are listed" wait_until rows_shown

# 1. A right click on the seventh row, near the card's bottom edge, opens its context menu.
read -r cx cy < <(checks | sed -n 7p)
xdotool mousemove $((cx + 200)) $((cy + 11)) click 3
sleep 0.5
details="Скопіювати з нотатками й підзадачами"
check "the context menu shows its two lines" wait_until shown "menu item" "$details"
read -r mx my mw mh < <(rect "menu item" "$details")
check "the context menu is drawn on the card ($mx,$my ${mw}x$mh)" inside_card "$mx" "$my" "$mw" "$mh"
xdotool mousemove $((mx + mw / 2)) $((my + mh / 2)) click 1
sleep 0.5
clip=$(timeout 5 xclip -o -selection clipboard 2>/dev/null)
check "the choice copies the task with its note ($clip)" test "$clip" = "Задача 7

Нотатка 7"
check "the panel stays open" panel_open

# 2. The last row expands into its editor; its reminder menu sets a day before.
# (A click that lands while the closed menu still fades may miss: then the row is clicked
# again.)
read -r cx cy < <(checks | sed -n 7p)
expanded=1
for _ in 1 2 3; do
  xdotool mousemove $((cx + 200)) $((cy + 11)) click 1
  sleep 1.5 # the editor grows and the list scrolls
  wait_until shown "push button" "За 15 хв" && { expanded=0; break; }
done
check "the editor's reminder menu shows the offset" test "$expanded" -eq 0
read -r bx by bw bh < <(rect "push button" "За 15 хв")
xdotool mousemove $((bx + bw / 2)) $((by + bh / 2)) click 1
sleep 0.5
check "the reminder menu opens" wait_until shown "menu item" "За 1 день"
read -r mx my mw mh < <(rect "menu item" "За 1 день")
check "the reminder menu is drawn on the card ($mx,$my ${mw}x$mh)" inside_card "$mx" "$my" "$mw" "$mh"
xdotool mousemove $((mx + mw / 2)) $((my + mh / 2)) click 1
check "За 1 день is stored" wait_db "SELECT remind_before FROM tasks WHERE id = 'r7'" 1440
check "the panel stays open" panel_open

[ "$failures" -eq 0 ] || { echo "--- item tree"; tree; }
e2e_finish "menus"
