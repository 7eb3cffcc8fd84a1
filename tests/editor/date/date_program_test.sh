#!/usr/bin/env bash
# The date dropdown in the real program under Xvfb (1440×900, no window manager), driven
# with xdotool: one overdue task (due on a day of last month, no time) in the database file;
# Control+Alt+T opens the panel, a click on the task's row expands its editor, a click on the
# date chip opens the dropdown; Escape closes the dropdown and leaves the panel open; the chip
# opens it again and a click on a day of the month grid moves the due, read back from the
# file as the last millisecond of that day (Europe/Kyiv); Escape closes the dropdown, and the
# next Escape, the panel's own again, closes the panel.
# Usage: date_program_test.sh <moxiwell> <screen_grab>
#        (run inside dbus-run-session and xvfb-run)
set -uo pipefail
bin=$1
grab=$2

source "$(dirname "${BASH_SOURCE[0]}")/../../support/e2e.sh"
finish() { e2e_finish "date dropdown"; }
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.5; }

export TZ=Europe/Kyiv
e2e_profile
export MOXIWELL_DB_PATH=$db
due_of() { q "SELECT coalesce(due_at, 'none') FROM tasks WHERE id = 'p1'"; }
# The date-only due of a day (YYYY-MM-DD): the last millisecond of that local day.
end_of_day() { echo $(( $(date -d "$(date -d "$1 + 1 day" +%F) 00:00" +%s) * 1000 - 1 )); }

# The panel self-check creates the database file and places the card.
e2e_card_place "$bin"

# The task is due (no time) on a day of last month, so that it stays on the today tab, among
# the overdue, whichever past day is chosen; the dropdown shows that month. Its grid starts on
# the Monday on or before the first; the third week's days (the 9th to the 21st at most) are
# in the month. Due on that week's Tuesday; the Thursday is chosen.
month=$(date -d "$(date +%Y-%m-15) - 1 month" +%Y-%m-01)
first=$(date -u -d "$month" +%s)
grid_start=$(( first - ($(date -u -d "@$first" +%u) - 1) * 86400 ))
grid_day() { date -u -d "@$(( grid_start + ($1 * 7 + $2) * 86400 ))" +%F; }
week=2
seeded=$(grid_day "$week" 1)
column=3
day=$(grid_day "$week" "$column")
sqlite3 "$db" "INSERT INTO tasks (id, title, effort, created_at, due_at)
               VALUES ('p1', 'Полити квіти', 1, 0, $(end_of_day "$seeded"))" \
  || { echo "FAILED: seeding the database"; exit 1; }

# A login launch keeps the panel closed until the hot key opens it.
"$bin" --autostart > "$work/out" 2> "$work/log" &
pid=$!
open_by_hotkey || { fail "Control+Alt+T opens the panel"; finish; }
pass "Control+Alt+T opens the panel"

# The program's visible windows: the panel's alone while no dropdown is open.
panel_window=$(shown_windows)
[ -n "$panel_window" ] && [ "$(wc -l <<<"$panel_window")" -eq 1 ] || { fail "one window while the panel is open: $panel_window"; finish; }
# The window that is not the panel's: the dropdown.
dropdown() { shown_windows | grep -vx "$panel_window"; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -qF "IsViewable"; }
closed() { [ -z "$(dropdown)" ]; }
panel_open() { viewable "$panel_window" && ! grep -qF "hide (was open: true)" "$work/log"; }

# Places on the screen, from the card's frame and the layout:
# - the list starts below the top strip (24), 6, the capture field (50), 12, the tab pills'
#   row (34) and 12: 138 below the card's top; the list is 16 in from the card's left;
# - the row's line is 62 high (the title and the meta line, 12 above and below; 38 with the
#   trailing controls while hovered); the editor hangs below it, 8 in;
# - in the form (14 padding), the title, notes and subtask lines with their 10 gaps put the
#   date row 97 below the form's top; the row starts with "Сьогодні" (78 wide) and
#   "Завтра" (66), 6 apart, so the chip's left is 14 + 78 + 6 + 66 + 6 = 170 in; it is 28
#   high and at least 80 wide (the calendar icon, "1 січ." and the chevron).
row_top=$((top + 138))
form_left=$((left + 16 + 8))
form_top=$((row_top + 62))
chip_left=$((form_left + 170))
chip_top=$((form_top + 97))
chip_x=$((chip_left + 30))
chip_y=$((chip_top + 14))

# What is drawn, read from the screen: apart X1 Y1 X2 Y2, the two pixels differ. A busy
# machine draws the panel's first frame late, and the editor grows into view over frames;
# a click before its target is drawn lands on what was there before (the editor takes no
# click outside the part of it grown so far).
apart() {
  local colours
  colours=$(pixels "$@") || return 1
  [ "$(sort -u <<<"$colours" | wc -l)" -eq 2 ]
}
# The row stands out of the card around it: its middle from the card's side padding.
row_x=$((left + width / 2))
row_y=$((row_top + 22))
wait_long apart "$row_x" "$row_y" $((left + 8)) "$row_y" || fail "the task's row is drawn"
sleep 1.5 # the card's opening spring

# A click on the task's title line expands the row into the editor (which grows in 350 ms).
click "$row_x" "$row_y"

# open_dropdown: a click on the chip, then the dropdown's window id in $pop.
open_dropdown() {
  pop=
  click "$chip_x" "$chip_y"
  wait_until dropdown && pop=$(dropdown)
  [ -n "$pop" ]
}
# The chip is clicked once it is drawn: it stands out of the gap before it (between
# "Завтра" and the chip), where the list's background shows until the editor has grown
# that far, and the form's afterwards.
wait_long apart "$chip_x" "$chip_y" $((chip_left - 3)) "$chip_y" || fail "the editor is drawn down to the date row"
if open_dropdown; then pass "the date chip opens the dropdown"; else fail "the date chip opens the dropdown"; finish; fi
# It hangs 6 below the chip, its content's left edge on the chip's, in a window with a margin
# of 2 around content 16 + 236 (month) + 18 + 148 (time) + 16 wide.
read -r px py pw ph < <(window_geometry "$pop")
near() { [ $(( $1 - $2 )) -ge -2 ] && [ $(( $1 - $2 )) -le 2 ]; }
if near "$px" $((chip_left - 2)) && near "$py" $((chip_top + 28 + 6 - 2)) && [ "$pw" -eq 438 ]; then
  pass "the dropdown hangs below the chip: $px,$py ${pw}x$ph"
else
  fail "the dropdown at $px,$py ${pw}x$ph, expected about $((chip_left - 2)),$((chip_top + 32)) 438 wide"
fi

# Escape closes the dropdown; the panel stays open.
xdotool key Escape
if wait_until closed; then pass "Escape closes the dropdown"; else fail "Escape closes the dropdown"; fi
sleep 0.5
if panel_open; then
  pass "the panel stays open after Escape"
else
  fail "the panel stays open after Escape"
fi

# Open it again and choose the day with the pointer.
open_dropdown || { fail "the date chip opens the dropdown again"; finish; }
read -r px py pw ph < <(window_geometry "$pop")
# The grid is 16 + 2 in from the window's edge, below the month's title row (26) and 8, and
# below the weekday labels (18) and 2; a day's cell is 32 × 30 with 2 between cells.
cell_x=$(( px + 2 + 16 + column * 34 + 16 ))
cell_y=$(( py + 2 + 16 + 26 + 8 + 18 + 2 + week * 32 + 15 ))
click "$cell_x" "$cell_y"
expected=$(end_of_day "$day")
due_is() { [ "$(due_of)" = "$expected" ]; }
if wait_until due_is; then
  pass "a click on $day moves the due to the end of that day ($expected)"
else
  fail "a click on $day: the due is $(due_of), expected $expected"
fi

# The dropdown stays open (for the time); Escape closes it and the panel stays open.
closed && fail "the dropdown stays open after a day is chosen"
xdotool key Escape
if wait_until closed && sleep 0.5 && panel_open; then
  pass "Escape closes the dropdown again, the panel still open"
else
  fail "Escape closes the dropdown again, the panel still open"
fi
[ "$(due_of)" = "$expected" ] && pass "the due is kept" || fail "the due is kept: $(due_of)"

# The click in the dropdown gave it the keyboard; closed, it handed the keyboard back to the
# panel, whose own Escape now closes it.
xdotool key Escape
if wait_until panel_hidden; then
  pass "the panel has the keyboard again: Escape closes it"
else
  fail "the panel has the keyboard again: Escape closes it"
fi

finish
