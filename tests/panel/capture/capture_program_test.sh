#!/usr/bin/env bash
# The main road in the real program under Xvfb: Control+Alt+T opens the panel with the
# keyboard in the capture line, a typed line is stored by Enter (read back from the database
# file), and the line is empty again.
# Usage: capture_program_test.sh <moxiwell> <cyrillic_keys>
#        (run inside dbus-run-session and xvfb-run)
set -uo pipefail
bin=$1
keymap=$2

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
"$keymap" || { echo "could not put the Cyrillic letters on keys"; exit 1; }

# A login launch keeps the panel closed until the hot key opens it.
MOXIWELL_DB_PATH=$db "$bin" --autostart > "$work/out" 2> "$work/log" &
pids+=($!)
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

e2e_finish "capture"
