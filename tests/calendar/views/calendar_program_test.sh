#!/usr/bin/env bash
# The calendar tab in the real program under Xvfb (1440×900, no window manager), driven with
# xdotool and read through the accessibility bus (a11y_tree) and the database file: a double
# click on Wednesday's 10:30 slot stores "Нова задача" at 10:30 and opens the editor; a line
# typed into Friday's day sheet is stored on that day at its time, in its category.
# Usage: calendar_program_test.sh <moxiwell> <a11y_tree> <cyrillic_keys>
#        (run inside dbus-run-session and xvfb-run, 1440×900, -noreset)
set -uo pipefail
bin=$1
tree_tool=$2
keymap=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../support/e2e.sh"
poll=0.2
e2e_profile
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export MOXIWELL_DB_PATH=$db
e2e_a11y_bus
"$keymap" || { echo "could not put the Cyrillic letters on keys"; exit 1; }

tree() { "$tree_tool" Moxiwell 2>/dev/null | grep -v ' hidden$'; }
shown() { tree | grep -qF -- "$1 \"$2\""; }
rect() {
  tree | grep -F -- "$1 \"$2\"" | head -1 \
    | sed -E 's/.*\((-?[0-9]+), (-?[0-9]+), ([0-9]+), ([0-9]+)\)$/\1 \2 \3 \4/'
}

# This week's Monday, and the instants the checks expect (the program's time zone is ours).
monday=$(date -d "$(date +%F) -$(( $(date +%u) - 1 )) days" +%F)
at() { echo $(( $(date -d "$(date -d "$monday +$1 days" +%F) $2" +%s) * 1000 )); }

"$bin" > "$work/out" 2> "$work/log" &
pid=$!
wait_for "$work/log" "show (was open: false)" || { fail "the panel opens"; e2e_finish "calendar"; }
sleep 1.5 # the card's opening spring

# Without a window manager the keyboard stays where it was: it is given to the panel.
focus_panel() {
  local w
  for w in $(shown_windows); do
    [ "$(window_geometry "$w")" = "88 0 1264 652" ] && xdotool windowfocus --sync "$w"
  done
}
# Control+3 chooses the calendar tab; the week grid shows this week.
calendar_shown() {
  focus_panel
  xdotool key ctrl+3
  sleep 0.5
  shown "cell" "Ср"
}
check "the week grid is shown" wait_until calendar_shown

# 1. A double click in Wednesday's column, in the 10:30–10:59 half hour.
read -r cx cy cw _ < <(rect "cell" "Ср")
# The column's top is 00:00; an hour is 40 high in the compact card.
xdotool mousemove $((cx + cw / 2)) $((cy + 10 * 40 + 20 + 8)) click --repeat 2 --delay 80 1
row() { q "SELECT title, due_at, remind_before FROM tasks WHERE title = 'Нова задача'"; }
check "the double click stores Нова задача at 10:30 on Wednesday ($(row))" \
  wait_db "SELECT title, due_at, remind_before FROM tasks WHERE title = 'Нова задача'" \
  "Нова задача|$(at 2 10:30)|0"
check "the editor opens on it" wait_until shown "push button" "Без дати"

# The editor's close button.
read -r bx by bw bh < <(rect "push button" "Закрити")
xdotool mousemove $((bx + bw / 2)) $((by + bh / 2)) click 1
sleep 0.5
gone() { ! shown "push button" "Без дати"; }
check "the editor closes" wait_until gone

# 2. Friday's header opens its day sheet; a typed line is stored on that day.
friday=$(tree | grep -E 'push button "Пт [0-9]+"' | head -1 | sed -E 's/.*"(Пт [0-9]+)".*/\1/')
read -r hx hy hw hh < <(rect "push button" "$friday")
xdotool mousemove $((hx + hw / 2)) $((hy + hh / 2)) click 1
check "Friday's day sheet opens" wait_until shown "text" "Задача на цей день"
sleep 0.8 # the sheet fades in and lays out
read -r fx fy fw fh < <(rect "text" "Задача на цей день")
focus_panel
xdotool mousemove $((fx + fw / 2)) $((fy + fh / 2)) click 1
sleep 1
# The title uses the letters that cyrillic_keys puts on keys (others would be remapped per
# letter, and a busy program can miss them).
xdotool type --delay 80 "Закупити 10:00 #Personal"
sleep 0.3
xdotool key Return
expected="Закупити|$(at 4 10:00)|0|Personal"
check "the line is stored on Friday at 10:00 in Personal" wait_db \
  "SELECT t.title, t.due_at, t.remind_before, p.name FROM tasks t
   LEFT JOIN projects p ON p.id = t.project_id WHERE t.title = 'Закупити'" "$expected"

[ "$failures" -eq 0 ] || { echo "--- item tree"; tree; echo "--- tasks"; q "SELECT title, due_at, project_id FROM tasks"; kill -0 "$pid" || echo "the program has ended"; cat "$work/out"; }
e2e_finish "calendar"
