#!/usr/bin/env bash
# Two instances of the real program (two profiles, two database files) in sync mode "icloud",
# their settings naming one private database file. A task added on the first, edited on the
# second and deleted on the first shows on the other each time; with the file full (its
# quota of live records reached) a new task leaves the profile tab's message, read from the
# item tree on the accessibility bus, and one "sync failed:" line per failed pass; the zone
# deleted by the user is made again with every task kept on both; killed with SIGKILL while
# pushing thousands of tasks, the next run pushes each of them into the zone once.
# Usage: icloud_sync_test.sh <moxiwell> <a11y_tree>
#   (inside with_keyring.sh and xvfb-run, 1440×900)
set -uo pipefail
bin=$(realpath "$1")
tree_tool=$2
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.sh"
poll=0.3 # the accessible tree is read over the bus: not more often than this

export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export XDG_CURRENT_DESKTOP= DE=
e2e_a11y_bus

zone=$work/zone.sqlite
# start_instance NAME [VAR=VALUE...]: a profile of its own in sync mode "icloud" on the shared
# file.
start_instance() {
  local name=$1
  shift
  e2e_instance "$name" "syncMode=icloud
privateDatabaseFile=$zone" "$@"
  eval "pid_$name=$instance_pid"
}
stop_instance() { # stop_instance NAME [SIGNAL]
  local p
  p=$(eval echo "\$pid_$1")
  kill "-${2:-TERM}" "$p" 2>/dev/null
  wait "$p" 2>/dev/null
}
qa() { sqlite3 -readonly "$work/a.db" "$1" 2>/dev/null; }
qb() { sqlite3 -readonly "$work/b.db" "$1" 2>/dev/null; }
qz() { sqlite3 -readonly "$zone" "$1" 2>/dev/null; }
edit_a() { sqlite3 -cmd ".timeout 5000" "$work/a.db" "$1"; }
edit_b() { sqlite3 -cmd ".timeout 5000" "$work/b.db" "$1"; }
edit_zone() { sqlite3 -cmd ".timeout 5000" "$zone" "$1"; }
# A change written into a database file is pushed by that instance's next timer pass and
# fetched by the other's: two timer periods (20 s each) and slack.
wait_a() { e2e_wait_in "$work/a.db" "$1" "$2" 45; }
wait_b() { e2e_wait_in "$work/b.db" "$1" "$2" 45; }
wait_zone() { e2e_wait_in "$zone" "$1" "$2" 45; }
# A task as the program writes it (the change-tracking triggers stamp and mark it).
new_task() { # new_task ID TITLE
  printf "INSERT INTO tasks (id, title, effort, created_at) VALUES ('%s', '%s', 2, %s);" \
    "$1" "$2" "CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)"
}
sync_failures() { grep -c "sync failed:" "$work/a.log"; }
failures_reach() { # failures_reach N: until the first's log holds N such lines (30 s at most)
  for _ in $(seq 300); do [ "$(sync_failures)" -ge "$1" ] && return 0; sleep 0.1; done
  return 1
}

# Only the first instance joins the accessibility bus, so the tree read is its own.
tree() { "$tree_tool" Moxiwell 2>>"$work/tree.err"; }
shown() { tree | grep -v ' hidden$' | grep -qF -- "$1 \"$2\""; }
click_at() { xdotool mousemove "$1" "$2" click 1; sleep 0.4; }

# 1. Added, edited, deleted: each shows on the other instance.
xdotool mousemove 720 800
start_instance a QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
wait_for "$work/a.log" "show (was open: false)" || { echo "FAILED: the first panel did not open"; cat "$work/a.log"; exit 1; }
sleep 1.5
xdotool type --delay 40 "Buy bread"
xdotool key Return
if wait_a "SELECT count(*) FROM tasks WHERE title = 'Buy bread' AND dirty = 0" 1; then pass "added and pushed on the first"; else fail "added and pushed on the first"; fi
id=$(qa "SELECT id FROM tasks WHERE title = 'Buy bread'")
check "the zone holds the task" test "$(qz "SELECT count(*) FROM records WHERE name = '$id' AND type = 'tasks' AND deleted = 0")" = 1

start_instance b
if wait_b "SELECT title FROM tasks WHERE id = '$id'" "Buy bread"; then pass "added: shows on the second"; else fail "added: shows on the second"; fi

edit_b "UPDATE tasks SET title = 'Купити хліб і молоко' WHERE id = '$id'"
if wait_a "SELECT title FROM tasks WHERE id = '$id'" "Купити хліб і молоко"; then pass "edited on the second: shows on the first"; else fail "edited on the second: shows on the first"; fi

edit_b "$(new_task 7e0c2b1a-0000-4000-8000-000000000002 'Second task')"
edit_a "DELETE FROM tasks WHERE id = '$id'"
if wait_b "SELECT count(*) FROM tasks WHERE id = '$id'" 0; then pass "deleted on the first: gone on the second"; else fail "deleted on the first: gone on the second"; fi
if wait_a "SELECT count(*) FROM tasks WHERE title = 'Second task'" 1; then pass "added on the second: shows on the first"; else fail "added on the second: shows on the first"; fi
if grep -h "sync failed" "$work/a.log" "$work/b.log"; then fail "no sync failed"; else pass "no sync failed"; fi

# 2. The zone full: its quota of live records reached, a new task on the first is refused.
stop_instance b
live=$(qz "SELECT count(*) FROM records WHERE deleted = 0")
edit_zone "INSERT OR REPLACE INTO limits (key, value) VALUES ('quota', $live)"
edit_a "$(new_task 7e0c2b1a-0000-4000-8000-000000000003 'Over the quota')"
if failures_reach 1 && sleep 3 && [ "$(sync_failures)" = 1 ]; then
  pass "the refused pass logs one sync failed"
else
  fail "the refused pass logs one sync failed: $(sync_failures)"
fi
check "the refused task stays unsent" test "$(qa "SELECT dirty FROM tasks WHERE title = 'Over the quota'")" = 1
open_by_hotkey "$work/a.log" || echo "the first panel did not open again"
wait_until shown frame "" || echo "the panel is not in the item tree"
sleep 1.5
click_at 1234 58 # the settings side button
sleep 0.5
click_at 555 133 # the profile tab
quota_text="У вашій базі закінчилося місце: синхронізація продовжиться, коли воно звільниться."
check "the profile tab tells the base is full" wait_until shown label "$quota_text"
# The next timer pass fails the same way: one more line, not two.
logged=$(sync_failures)
if failures_reach $((logged + 1)) && sleep 3 && [ "$(sync_failures)" = $((logged + 1)) ]; then
  pass "the next refused pass logs one more"
else
  fail "the next refused pass logs one more: $logged, then $(sync_failures)"
fi
edit_zone "DELETE FROM limits"
if wait_a "SELECT dirty FROM tasks WHERE title = 'Over the quota'" 0; then pass "room again: the task is sent"; else fail "room again: the task is sent"; fi

# 3. The zone deleted by the user (as the stand-in's hook does it): the next pass makes it
# again and fetches it in full; both instances keep every task.
# The second catches up with the task sent while it was away, then the zone goes.
start_instance b
tasks_a=$(qa "SELECT group_concat(id) FROM (SELECT id FROM tasks ORDER BY id)")
if wait_b "SELECT group_concat(id) FROM (SELECT id FROM tasks ORDER BY id)" "$tasks_a"; then pass "the second catches up"; else fail "the second catches up"; fi
generation=$(qz "SELECT generation FROM zone")
edit_zone "BEGIN IMMEDIATE; UPDATE zone SET deleted = 1; DELETE FROM records; COMMIT;"
if wait_zone "SELECT deleted = 0 AND generation != $generation FROM zone" 1; then pass "the zone is made again"; else fail "the zone is made again"; fi
# A task added afterwards reaches the second, so both have passed over the new zone.
edit_a "$(new_task 7e0c2b1a-0000-4000-8000-000000000004 'After the new zone')"
if wait_b "SELECT count(*) FROM tasks WHERE title = 'After the new zone'" 1; then pass "a task after the new zone reaches the second"; else fail "a task after the new zone reaches the second"; fi
every="SELECT group_concat(id) FROM (SELECT id FROM tasks WHERE title != 'After the new zone' ORDER BY id)"
check "the first keeps every task" test "$(qa "$every")" = "$tasks_a"
check "the second keeps every task" test "$(qb "$every")" = "$tasks_a"
stop_instance b

# 4. Killed while pushing thousands of tasks: the next run pushes each of them once.
stop_instance a
edit_a "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000)
  INSERT INTO tasks (id, title, effort, created_at)
  SELECT printf('5eed0000-0000-4000-8000-%012d', i), 'Seeded ' || i, 2,
         CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER) FROM n;"
seeded="SELECT count(*) FROM records WHERE name LIKE '5eed0000-%' AND deleted = 0"
start_instance a
killed=
for _ in $(seq 600); do
  sent=$(qz "$seeded")
  if [ "${sent:-0}" -gt 0 ]; then stop_instance a KILL; killed=$sent; break; fi
  sleep 0.05
done
sent=$(qz "$seeded")
if [ -n "$killed" ] && [ "$sent" -lt 4000 ]; then pass "killed mid-push ($sent of 4000 sent)"; else fail "killed mid-push (${sent:-none} sent)"; fi
start_instance a
if wait_a "SELECT count(*) FROM tasks WHERE dirty = 1" 0; then pass "the next run completes the push"; else fail "the next run completes the push"; fi
check "each seeded task is in the zone once" test "$(qz "$seeded")" = 4000
check "the zone holds no task the store lacks" test "$(sqlite3 -readonly "$zone" "ATTACH '$work/a.db' AS a;
  SELECT count(*) FROM records r WHERE r.type = 'tasks' AND r.deleted = 0
    AND NOT EXISTS (SELECT 1 FROM a.tasks t WHERE t.id = r.name)")" = 0

e2e_finish "icloud sync" "$work/a.log" "first instance's log"
