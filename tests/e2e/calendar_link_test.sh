#!/usr/bin/env bash
# The calendar link in the real program, with a keychain of its own (with_keyring.sh), under
# Xvfb: a throwaway HOME, the switches in the settings file, events written by khal in the
# calendar folder, and the fake Google (fake_google_peer) with an account connected in the
# keychain. Between runs the program is stopped and the user's edits are made in the
# database file as the store writes them (a completion, a deletion with its note for the
# export, a deleted import with its mark in the seen map). The last steps go through the
# settings sheet's calendar rows, read from the item tree on the accessibility bus
# (a11y_tree): export switched on and a local calendar picked, then Google disconnected.
#   calendar_link_test.sh PROGRAM FAKE_GOOGLE_PEER A11Y_TREE
set -uo pipefail
program=$1
peer=$2
tree_tool=$3
# shellcheck source=../support/e2e.sh
source "$(dirname "$0")/../support/e2e.sh"
e2e_profile
export MOXIWELL_DB_PATH=$db TZ=Europe/Kyiv LC_ALL=C.UTF-8

cal=$work/calendars
mkdir -p "$cal/work" "$cal/out" "$cal/desk" "$XDG_CONFIG_HOME/Moxiwell"
cat > "$work/khal.conf" <<EOF
[calendars]
[[work]]
path = $cal/work
type = calendar
[[out]]
path = $cal/out
type = calendar
[[desk]]
path = $cal/desk
type = calendar
[locale]
timeformat = %H:%M
dateformat = %Y-%m-%d
longdateformat = %Y-%m-%d
datetimeformat = %Y-%m-%d %H:%M
longdatetimeformat = %Y-%m-%d %H:%M
local_timezone = Europe/Kyiv
default_timezone = Europe/Kyiv
[sqlite]
path = $work/khal.db
EOF
khal_() { HOME=$work khal -c "$work/khal.conf" "$@"; }
tomorrow=$(date -d tomorrow +%Y-%m-%d)
week=$(date -d '+7 days' +%Y-%m-%d)
khal_ new -a work "$tomorrow" 10:00 11:00 "Нарада" > /dev/null \
  || { echo "FAILED: khal could not write the event"; exit 1; }
# Exported events of a calendar folder, as khal lists them: "start title" lines.
listed() { khal_ list --format "{start} {title}" --day-format "" "$tomorrow" "$week" -a "$1" 2>/dev/null; }
ics_count() { find "$cal/$1" -name '*.ics' | wc -l; }
# Checks read afresh at every try of wait_until.
ics_are() { test "$(ics_count "$1")" = "$2"; }
listed_are() { test "$(listed "$1" | sort | tr '\n' ';')" = "$2"; }

"$peer" "$work" "$(date -u -d "tomorrow 14:00" +%Y-%m-%dT%H:%M:%S.000Z)" \
  "$(date -u -d "tomorrow 15:00" +%Y-%m-%dT%H:%M:%S.000Z)" "Google подія" \
  > "$work/peer.out" 2> "$work/peer.log" &
pids+=($!)
if ! wait_for "$work/peer.out" "port "; then
  echo "FAILED: the fake Google did not start"; cat "$work/peer.log"; exit 1
fi
port=$(sed -n 's/^port //p' "$work/peer.out")
google=http://127.0.0.1:$port

settings() { # settings TARGET [EXPORT]: no target line for an empty TARGET
  cat > "$XDG_CONFIG_HOME/Moxiwell/Moxiwell.conf" <<EOF
[General]
calendarFolder=$cal
calendarImport=true
calendarIds=work, g:work
calendarExport=${2:-true}
${1:+calendarTarget=$1}
googleAccountsBase=$google
googleOAuthBase=$google
googleApiBase=$google
googleClientId=1234-fake.apps.googleusercontent.com
googleClientSecret=fake-client-secret
EOF
}
run=0
start() {
  run=$((run + 1))
  "$program" --autostart > "$work/run$run.out" 2> "$work/run$run.log" &
  pid=$!
}
stop() {
  kill -TERM "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=
}
ms() { echo "$(date -d "$1" +%s)000"; }
exported_to_google() { # the titles of the exported events in the fake's "work", by ";"
  sqlite3 :memory: "SELECT group_concat(s, ';') FROM (SELECT json_extract(value, '\$.summary') AS s
    FROM json_each(readfile('$work/work.json'))
    WHERE json_extract(value, '\$.extendedProperties') IS NOT NULL ORDER BY s)" 2>/dev/null
}

# 1. Both calendars' events arrive as tasks.
settings out
start
check "the khal event is imported" wait_db "SELECT title FROM tasks WHERE id LIKE 'cal%' AND title = 'Нарада'" "Нарада"
check "the Google event is imported" wait_db "SELECT title FROM tasks WHERE id LIKE 'cal%' AND title = 'Google подія'" "Google подія"
check "the seen map holds both" wait_db "SELECT count(*) FROM settings, json_each(settings.value) WHERE settings.key = 'calendar_seen'" 2
stop

# 1b. Files that keep the calendar file reader busy for seconds each (libical looking for a
# sixth Monday that never comes): the program still quits at once on SIGTERM while it reads
# them, and its reader with it.
for i in 1 2 3 4 5 6; do
  {
    printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n'
    for j in 1 2 3; do
      printf 'BEGIN:VEVENT\r\nUID:never%s\r\nSUMMARY:Never\r\nDTSTART:20260101T090000Z\r\n' "$i$j"
      printf 'RRULE:FREQ=MONTHLY;BYDAY=MO;BYHOUR=1,2;BYSETPOS=6\r\nEND:VEVENT\r\n'
    done
    printf 'END:VCALENDAR\r\n'
  } > "$cal/work/never$i.ics"
done
start
reader_of() { pgrep -P "$1" -f moxiwell-calendar-reader; }
check "the file reader reads them" wait_until reader_of "$pid"
reader=$(reader_of "$pid")
asked=$(date +%s%N)
kill -TERM "$pid"
wait "$pid" 2>/dev/null
quit_ms=$(( ($(date +%s%N) - asked) / 1000000 ))
pid=
check "the program quits within 2 s (it took $quit_ms ms)" test "$quit_ms" -lt 2000
check "its reader is gone" sh -c "! kill -0 $reader 2>/dev/null"
rm "$cal"/work/never*.ics

# 2. Dated tasks are exported into the local calendar "out", which khal lists.
now=$(date +%s)000
sqlite3 "$db" "INSERT INTO tasks (id, title, effort, priority, created_at, due_at) VALUES
  ('e2ekeep', 'Залишиться', 1, 2, $now, $(ms "tomorrow 12:00")),
  ('e2edone', 'Буде виконана', 1, 2, $now, $(ms "tomorrow 13:00")),
  ('e2egone', 'Буде видалена', 1, 2, $now, $(ms "tomorrow 16:00"))"
start
check "three events are written" wait_until ics_are out 3
check "khal lists them" wait_until listed_are out \
  "$tomorrow 12:00 Залишиться;$tomorrow 13:00 Буде виконана;$tomorrow 16:00 Буде видалена;"
check "imported tasks are not exported" test "$(listed out | grep -c 'Нарада')" = 0
stop

# 3. A completed task, a deleted one and a deleted import.
imported=$(q "SELECT id FROM tasks WHERE title = 'Нарада'")
sqlite3 "$db" "BEGIN;
  UPDATE tasks SET completed_at = $now WHERE id = 'e2edone';
  DELETE FROM tasks WHERE id = 'e2egone';
  INSERT OR REPLACE INTO settings (key, value) VALUES ('calendar_out_deleted', '[\"e2egone\"]');
  DELETE FROM tasks WHERE id = '$imported';
  UPDATE settings SET value = json_set(value, '\$.$imported', '$(ms "tomorrow 10:00")|') WHERE key = 'calendar_seen';
  COMMIT"
# The event moves in the calendar.
event=$(grep -l 'SUMMARY:Нарада' "$cal"/work/*.ics)
sed -i 's/T100000/T170000/; s/T110000/T180000/' "$event"
start
check "the completed and the deleted task lose their events" wait_until ics_are out 1
check "khal lists the one left" listed_are out "$tomorrow 12:00 Залишиться;"
check "the deletion note is cleared" wait_db "SELECT value FROM settings WHERE key = 'calendar_out_deleted'" "[]"
check "the deleted import stays deleted" test "$(q "SELECT count(*) FROM tasks WHERE id = '$imported'")" = 0
check "its mark stays" test "$(q "SELECT json_extract(value, '\$.$imported') FROM settings WHERE key = 'calendar_seen'")" = "$(ms "tomorrow 10:00")|"
stop

# 3b. A synced title with a trailing space (the store trims the titles it saves itself): its
# event is written once, and the program's own write starts no further run through the
# calendar folder's watcher.
sqlite3 "$db" "INSERT INTO tasks (id, title, effort, priority, created_at, due_at) VALUES
  ('e2espace', 'Пробіл ', 1, 2, $now, $(ms "tomorrow 18:00"))"
start
check "its event is written" wait_until ics_are out 2
spaced=$(grep -l 'SUMMARY:Пробіл' "$cal"/out/*.ics)
inode=$(stat -c %i "$spaced")
sleep 6 # a rewrite and the run the watcher starts take about 2 s each
check "it is written once" test "$(stat -c %i "$spaced" 2>/dev/null)" = "$inode"
check "khal lists it" listed_are out "$tomorrow 12:00 Залишиться;$tomorrow 18:00 Пробіл;"
stop
sqlite3 "$db" "UPDATE tasks SET completed_at = $now WHERE id = 'e2espace'"

# 4. A Google export calendar.
settings g:work
start
google_are() { test "$(exported_to_google)" = "$1"; }
check "the open task is exported to Google" wait_until google_are "Залишиться"
stop

# The steps through the settings sheet: the program starts with its panel shown and the
# sheet is opened by its side button, centred at (1234, 58) on the 1440 × 900 screen.
poll=0.3 # the item tree is read over the bus: not more often than this
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
e2e_a11y_bus
tree() { "$tree_tool" Moxiwell 2>> "$work/tree.err" | grep -v ' hidden$'; }
shown() { tree | grep -qF -- "$1 \"$2\""; }
# centre ROLE NAME [NTH]: the centre of the NTH (default 1) object shown with that name.
centre() {
  tree | grep -F -- "$1 \"$2\"" | sed -n "${3:-1}p" \
    | sed -E 's/.*\((-?[0-9]+), (-?[0-9]+), ([0-9]+), ([0-9]+)\)$/\1 \2 \3 \4/' \
    | awk '{ printf "%d %d\n", $1 + $3 / 2, $2 + $4 / 2 }'
}
click_at() { xdotool mousemove "$1" "$2" click 1; sleep 0.4; }
click_on() { # click_on ROLE NAME [NTH]
  local at
  at=$(centre "$@")
  [ -n "$at" ] || { echo "no $1 \"$2\" on screen"; return 1; }
  # shellcheck disable=SC2086
  click_at $at
}
# The next program joins the accessibility bus once the registry has let the last one go.
no_program() { ! "$tree_tool" Moxiwell > /dev/null 2>&1; }
start_sheet() {
  wait_until no_program || echo "the registry still lists the program that ended"
  run=$((run + 1))
  xdotool mousemove 720 800
  "$program" > "$work/run$run.out" 2> "$work/run$run.log" &
  pid=$!
  wait_for "$work/run$run.log" "show (was open: false)" || { echo "the panel did not open"; return 1; }
  wait_until shown frame "" || echo "the panel is not in the item tree"
  sleep 1.5 # the card and the column settle
  click_at 1234 58
  wait_until shown label "Задачі в календар"
}
dump_tree() { [ "$failures" -eq 0 ] || { echo "--- item tree"; tree; sort "$work/tree.err" | uniq -c; }; }

conf=$XDG_CONFIG_HOME/Moxiwell/Moxiwell.conf
# The calendar rows are below the sheet's first screen: the sheet is scrolled to its end.
scroll_down() { xdotool mousemove 720 400 click --repeat 15 --delay 30 5; sleep 0.5; }
named() { tree | grep -cF -- "$1 \"$2\""; }

# 5. Export is off and has no target. The user switches it on in the calendar rows and picks
# the local calendar "desk" among the export chips (the import chips, above them, list it
# too): the open dated tasks are written there as events.
settings "" false
sqlite3 "$db" "INSERT INTO tasks (id, title, effort, priority, created_at, due_at) VALUES
  ('e2edesk', 'На стіл', 1, 2, $now, $(ms "tomorrow 09:00"))"
start_sheet
scroll_down
check "the export switch is shown" wait_until shown "push button" "Задачі в календар"
click_on "push button" "Задачі в календар"
check "export is switched on" wait_until grep -q '^calendarExport=true' "$conf"
scroll_down
export_chips_shown() { [ "$(named "push button" desk)" -ge 2 ]; }
check "the export chips list desk" wait_until export_chips_shown
click_on "push button" desk '$'
check "desk is the export target" wait_until grep -q '^calendarTarget=desk$' "$conf"
check "the open dated tasks are written into desk" wait_until ics_are desk 2
check "khal lists them" wait_until listed_are desk "$tomorrow 09:00 На стіл;$tomorrow 12:00 Залишиться;"
stop

# 6. Exporting into Google, the user disconnects Google from its row and confirms in the
# dialog: the exported events leave Google (its own event stays) and the target is cleared.
settings g:work
start_sheet
check "the open tasks are exported to Google" wait_until google_are "Залишиться;На стіл"
scroll_down
click_on "push button" "Відключити"
# The dialog's button is the second "Відключити", over the row's.
confirm_shown() { [ "$(named "push button" "Відключити")" = 2 ]; }
check "the disconnection asks first" wait_until confirm_shown
click_on "push button" "Відключити" 2
check "the exported events leave Google" wait_until google_are ""
google_own() {
  sqlite3 :memory: "SELECT count(*) FROM json_each(readfile('$work/work.json'))
    WHERE json_extract(value, '\$.summary') = 'Google подія'" 2>/dev/null
}
check "Google's own event stays" test "$(google_own)" = 1
target_cleared() { ! grep -q '^calendarTarget=' "$conf"; }
check "the Google target is cleared" wait_until target_cleared
check "the row offers to connect again" wait_until shown "push button" "Підключити"
dump_tree
stop

e2e_finish "calendar link" "$work/run$run.log"
