#!/usr/bin/env bash
# The main road in the real program under Xvfb: Control+Alt+T opens the panel with the
# keyboard in the capture line, a typed line is stored by Enter (read back from the database
# file), and the line is empty again. Then a task made through the composer with a subtask
# leaves the rows below it clear of its subtask peek, before and after a restart (rows found
# in the item tree, the gaps between them read as pixels).
# Usage: capture_program_test.sh <moxiwell> <cyrillic_keys> <a11y_tree> <screen_grab>
#        (run inside dbus-run-session and xvfb-run)
set -uo pipefail
bin=$1
keymap=$2
tree_tool=$3
grab=$4

source "$(dirname "${BASH_SOURCE[0]}")/../../support/e2e.sh"
# line_text: the capture line's text in $got, through select-all and copy. An xclip of this
# run holds "nothing copied" in the clipboard until the copy takes it over (and then ends);
# the clipboard is read until it holds something else, so that a copy a busy program makes
# late is still read, and one that does not happen reads "nothing copied".
clipboard() { timeout 5 xclip -o -selection clipboard 2>/dev/null; }
clipboard_is() { [ "$(clipboard)" = "$1" ]; }
copied() { ! clipboard_is 'nothing copied'; }
line_text() {
  printf 'nothing copied' | xclip -quiet -selection clipboard > /dev/null 2>&1 &
  pids+=($!)
  wait_until clipboard_is 'nothing copied'
  xdotool key ctrl+a ctrl+c End
  wait_long copied
  got=$(clipboard)
}

e2e_profile
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$keymap" || { echo "could not put the Cyrillic letters on keys"; exit 1; }
# The accessibility bus is up before the program looks for it.
e2e_a11y_bus

# A login launch keeps the panel closed until the hot key opens it.
MOXIWELL_DB_PATH=$db "$bin" --autostart > "$work/out" 2> "$work/log" &
pid_program=$!
pids+=($pid_program)
check "Control+Alt+T opens the panel" open_by_hotkey
sleep 0.5

typed="Купити молоко завтра 9:30 #Personal !"
xdotool type --delay 40 "$typed"
sleep 0.3
line_text
if [ "$got" = "$typed" ]; then pass "the typed line is in the capture line"; else fail "the typed line is in the capture line (got: $got)"; fi

xdotool key Return
row() {
  sqlite3 "$db" "SELECT t.title, t.due_at, t.remind_before, t.priority, p.name
                 FROM tasks t LEFT JOIN projects p ON p.id = t.project_id"
}
has_row() { test -n "$(row)"; }
wait_until has_row
due=$(( $(date -d "tomorrow 09:30" +%s) * 1000 ))
expected="Купити молоко|$due|0|3|Personal"
if [ "$(row)" = "$expected" ]; then pass "Enter stores the task: $(row)"; else fail "Enter stores the task (got: $(row), expected: $expected)"; fi

# Empty again: a lone "x" typed now is the whole line.
xdotool type "x"
line_text
if [ "$got" = "x" ]; then pass "the line is empty after Enter"; else fail "the line is empty after Enter (then: $got)"; fi

# Closing and reopening keeps the line and gives it the keyboard again.
xdotool key ctrl+alt+t
check "Control+Alt+T takes the panel off the screen" wait_until panel_hidden
xdotool key ctrl+alt+t
if wait_until panel_shown && wait_until panel_focused; then
  xdotool type "y"
  line_text
  if [ "$got" = "xy" ]; then pass "reopening keeps the line and its focus"; else fail "reopening keeps the line and its focus (then: $got)"; fi
else
  fail "Control+Alt+T puts the panel back on the screen"
fi

# settles COMMAND...: until the command succeeds, 20 tries a second apart at most (each try
# reads the item tree over the bus, and the screen, which takes a while).
settles() { local poll=1; wait_within 20 "$@"; }
# The composer: "idea old" is captured first (the panel goes to the all tab), then the
# composer button opens the composer, the line takes "test compose", the subtask field (the
# next field on Tab) takes "step one", and Enter in the line adds the task with it.
tree() { "$tree_tool" Moxiwell 2>/dev/null; }
# buttons W H [TREE]: "x y" of each shown push button W × H in the item tree (read now, or
# the one given), top to bottom: rows show their 22 × 22 check, a subtask peek its 14 × 14
# toggles.
buttons() {
  local shown=${3-$(tree)}
  grep -v ' hidden$' <<<"$shown" | grep -F 'push button' | grep -E ", $1, $2\)$" \
    | sed -E 's/.*\((-?[0-9]+), (-?[0-9]+), [0-9]+, [0-9]+\)$/\1 \2/' | sort -n -k2
}
rows_shown() {
  local shown
  shown=$(tree)
  [ "$(buttons 22 22 "$shown" | wc -l)" -eq "$1" ] && [ "$(buttons 14 14 "$shown" | wc -l)" -eq "$2" ]
}
# clear_of_peek: the list's background shows in the gap below the row holding the peek (its
# card ends 12 below the toggle, the next row starts 6 further down) and in the gap above
# the history button (16 below the last row's card, which ends 20 below its check), at the
# list's centre: the same colour as the card's background beside the rows at those heights.
clear_of_peek() {
  local shown checks left peek last colours
  shown=$(tree)
  checks=$(buttons 22 22 "$shown")
  left=$(( $(head -1 <<<"$checks" | cut -d' ' -f1) - 22 ))
  peek=$(( $(buttons 14 14 "$shown" | head -1 | cut -d' ' -f2) + 14 + 12 + 3 ))
  last=$(( $(tail -1 <<<"$checks" | cut -d' ' -f2) + 22 + 20 + 3 ))
  colours=$(pixels "$left" "$peek" 720 "$peek" "$left" "$last" 720 "$last" | paste -sd' ')
  read -r a b c d <<<"$colours"
  [ -n "$a" ] && [ "$a" = "$b" ] && [ "$c" = "$d" ]
}
xdotool key ctrl+a
xdotool type --delay 40 "idea old"
xdotool key Return
wait_db "SELECT count(*) FROM tasks" 2
check "the all tab shows both rows" settles rows_shown 2 0
# The composer button at the capture line's end: the line spans the list's width, 12 above
# the tab pills (the first 28-high buttons).
read -r row_left _ < <(buttons 22 22 | head -1)
row_left=$(( row_left - 14 ))
pills=$(buttons '[0-9]+' 28 | head -1 | cut -d' ' -f2)
line_y=$(( pills - 12 - 25 ))
xdotool mousemove $(( 2 * 720 - row_left - 25 )) "$line_y" click 1
sleep 0.5
xdotool type --delay 40 "test compose"
xdotool key Tab
xdotool type --delay 40 "step one"
xdotool key Return
sleep 0.3
xdotool mousemove $(( row_left + 200 )) "$line_y" click 1
xdotool key End Return
check "Enter adds the composed task with its subtask" \
  wait_db "SELECT t.title || '|' || s.title FROM tasks t JOIN subtasks s ON s.task_id = t.id" "test compose|step one"
check "the new row shows its subtask peek" settles rows_shown 3 1
check "the rows below stand clear of the peek, the history button below the last row" \
  settles clear_of_peek

# After a restart (the panel opens on the today tab, empty here) the all tab shows the same.
kill "$pid_program" 2>/dev/null
wait "$pid_program" 2>/dev/null
MOXIWELL_DB_PATH=$db "$bin" --autostart > "$work/out2" 2> "$work/log2" &
pids+=($!)
check "Control+Alt+T opens the restarted panel" open_by_hotkey "$work/log2"
sleep 1
xdotool key ctrl+1
check "after a restart the all tab shows the three rows" settles rows_shown 3 1
check "after a restart the history button stays below the last row" settles clear_of_peek

[ "$failures" -eq 0 ] || { echo "--- item tree"; tree; }
e2e_finish "capture"
