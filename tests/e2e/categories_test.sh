#!/usr/bin/env bash
# The categories sheet in the real program under Xvfb, driven with xdotool: the side button
# opens and closes it; a category is added, renamed and deleted, and every step is read back
# from the database file with sqlite3. Each click waits for what it clicks on to be drawn
# (screen_grab reads the screen's pixels): a busy machine draws the sheet late.
# Usage: categories_test.sh <moxiwell> <screen_grab>   (run inside dbus-run-session and
# xvfb-run, 1440×900)
#
# Places on the 1440 × 900 screen, compact layout: the panel window spans x 88–1352 from the
# top; the card is 700 wide at x 370; the widget column starts at x 1084, 38 down, the
# categories button first (1084–1204). The sheet's card hangs 56 below the card's top; its
# list starts at y 127 (the add row, 50 high) and shows 440 points of rows 56 apart.
set -uo pipefail
bin=$1
grab=$2

source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.sh"
poll=0.3 # a grab of the screen is a program of its own: not more often than this
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.4; }
type_text() { xdotool type --delay 40 "$1"; sleep 0.2; }
# turns the wheel over the sheet's list until it stops at its end
list_end() { xdotool mousemove 720 350; for _ in $(seq 25); do xdotool click 5; done; sleep 0.4; }
# What the clicks below wait for, each a pixel of the settled picture: the sheet shown with
# its list at the top (the add row's plus) or closed (the window's backdrop there); the add
# row turned into a name field (its folder icon); the list at its end with the new category
# last (its folder icon) or with that category's editor open (its save button); the delete
# button armed (its red backdrop).
sheet_open() { drawn '#47210a' 462 152; }
sheet_closed() { drawn '#050506' 462 152; }
adding() { drawn '#78716c' 462 152; }
last_row() { drawn '#78716c' 466 545; }
editor_end() { drawn '#f5f5f7' 466 545; }
delete_armed() { drawn '#351f29' 866 539; }
# step WAIT: ends the run when WAIT does not hold within a minute.
step() { wait_long "$1" || { fail "the screen did not show: $1"; e2e_finish "categories"; }; }

e2e_profile

xdotool mousemove 720 500
MOXIWELL_DB_PATH=$db "$bin" > "$work/out" 2> "$work/log" &
pid=$!
wait_for "$work/log" "show (was open: false)" || { echo "the panel did not open"; cat "$work/log"; exit 1; }
sleep 1.5 # the card and the column settle

# Open the sheet with the side button and add a category.
click 1144 58
step sheet_open
click 720 152
step adding
type_text "Garden"
xdotool key Return
if wait_db "SELECT count(*) FROM projects WHERE name = 'Garden'" 1; then pass "category added"; else fail "category added"; fi
id=$(q "SELECT id FROM projects WHERE name = 'Garden'")
[ "$(q "SELECT color || ' ' || icon FROM projects WHERE id = '$id'")" = "#78716C folder.fill" ] \
  && pass "new category's colour and icon" || fail "new category's colour and icon: $(q "SELECT color, icon FROM projects WHERE id = '$id'")"
[ "$(q "SELECT id FROM projects ORDER BY created_at DESC LIMIT 1")" = "$id" ] && pass "listed last" || fail "listed last"

# Close it with the side button. A task in the category, written into the file by another
# connection (the program's lists do not show it, but deleting the category updates it).
click 1144 58
step sheet_closed
click 720 152 # where the add row was: nothing there now
type_text "Nope"
xdotool key Return
sleep 0.5
[ "$(q "SELECT count(*) FROM projects WHERE name = 'Nope'")" = "0" ] && pass "side button closes the sheet" || fail "side button closes the sheet"
sqlite3 "$db" "INSERT INTO tasks (id, project_id, title, effort, created_at) VALUES ('water1', '$id', 'water', 1, 0)"

# Reopen: a sheet shown anew; the new category is the last row: rename it to a name with markup.
click 1144 58
step sheet_open
list_end
step last_row
click 720 542
list_end
step editor_end # the name field keeps the keyboard
xdotool key ctrl+a
type_text "Sad <b>1</b>"
xdotool key Return
if wait_db "SELECT name FROM projects WHERE id = '$id'" "Sad <b>1</b>"; then pass "category renamed"; else fail "category renamed: $(q "SELECT name FROM projects WHERE id = '$id'")"; fi

# Delete it: its editor, scrolled to the buttons; the first click arms, the second deletes.
list_end
step last_row
click 720 542
list_end
step editor_end
click 948 539
step delete_armed
[ "$(q "SELECT count(*) FROM projects WHERE id = '$id'")" = "1" ] && pass "first delete click keeps it" || fail "first delete click keeps it"
click 948 539
if wait_db "SELECT count(*) FROM projects WHERE id = '$id'" 0; then pass "category deleted"; else fail "category deleted"; fi
[ "$(q "SELECT coalesce(project_id, 'none') FROM tasks WHERE title = 'water'")" = "none" ] \
  && pass "its task stays, without a category" || fail "its task stays, without a category"

e2e_finish "categories"
