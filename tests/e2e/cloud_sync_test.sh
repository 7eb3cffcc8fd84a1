#!/usr/bin/env bash
# Two instances of the real program (two profiles, two database files) signed in to one user
# of the loopback backend peer, both in sync mode "cloud". A task added with the quick-add
# line on the first reaches the second; edits, completion and deletion written into the
# first's database (through its change-tracking triggers, as the program's own writes) reach
# the second; of two conflicting edits, one on each, the later one stays on both. Every
# check reads the database files.
# Usage: cloud_sync_test.sh <moxiwell> <backend_peer> <store_session> <schema.sql>
#   (run beside PostgreSQL, inside with_keyring.sh and xvfb-run, 1440×900)
set -uo pipefail
bin=$(realpath "$1")
peer_bin=$2
store_session=$3
schema=$4
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.sh"
key=sb_publishable_moxiwellLoopbackPeerTestKey0001

# The peer stops when its standard input closes: a pipe held open here.
mkfifo "$work/peer.in"
exec 7<>"$work/peer.in"
"$peer_bin" --schema "$schema" --key "$key" < "$work/peer.in" > "$work/peer.out" 2> "$work/peer.log" &
pids+=($!)
wait_for "$work/peer.out" "backend peer listening" || { echo "FAILED: the peer did not start"; cat "$work/peer.log"; exit 1; }
port=$(sed -nE 's/^backend peer listening on 127\.0\.0\.1:([0-9]+).*/\1/p' "$work/peer.out")
base=http://127.0.0.1:$port
control() { curl -sf -X POST -H 'Content-Type: application/json' -d "$2" "$base$1"; }
user=$(control /test/users '{"email":"e2e@example.org","name":"E2E"}') || { echo "FAILED: no user"; exit 1; }
user_id=$(python3 -c 'import json,sys; print(json.load(sys.stdin)["id"])' <<<"$user")
reply=$(control /test/sessions "{\"user_id\":\"$user_id\",\"expires_in\":7200}") || { echo "FAILED: no session"; exit 1; }
# One keyring serves both instances: the same session (its token needs no renewal here).
"$store_session" "$reply" || { echo "FAILED: storing the session"; exit 1; }

export QT_QPA_PLATFORM=xcb
# start_instance NAME: a profile of its own with the backend and sync mode "cloud".
start_instance() {
  e2e_instance "$1" "syncMode=cloud
backendUrl=$base
backendKey=$key"
}
qa() { sqlite3 -readonly "$work/a.db" "$1" 2>/dev/null; }
qb() { sqlite3 -readonly "$work/b.db" "$1" 2>/dev/null; }
# wait_b QUERY VALUE: until the second instance's file gives VALUE (45 s: a timer period on
# each side and the debounce).
wait_b() { e2e_wait_in "$work/b.db" "$1" "$2"; }
wait_a() { e2e_wait_in "$work/a.db" "$1" "$2"; }
edit_a() { sqlite3 "$work/a.db" "$1"; }
edit_b() { sqlite3 "$work/b.db" "$1"; }

# The first instance: its panel opens at start with the quick-add line focused.
xdotool mousemove 720 500
start_instance a
wait_for "$work/a.log" "show (was open: false)" || { echo "FAILED: the first panel did not open"; cat "$work/a.log"; exit 1; }
sleep 1.5
xdotool type --delay 40 "Buy bread" # (xdotool types Latin letters reliably)
xdotool key Return
if wait_a "SELECT count(*) FROM tasks WHERE title = 'Buy bread'" 1; then pass "task added on the first"; else fail "task added on the first"; fi
if wait_a "SELECT count(*) FROM tasks WHERE title = 'Buy bread' AND dirty = 0" 1; then pass "the first pushed it"; else fail "the first pushed it"; fi
id=$(qa "SELECT id FROM tasks WHERE title = 'Buy bread'")

start_instance b
if wait_b "SELECT count(*) FROM tasks WHERE id = '$id' AND title = 'Buy bread'" 1; then pass "added: shows on the second"; else fail "added: shows on the second"; fi

edit_a "UPDATE tasks SET title = 'Купити хліб і молоко' WHERE id = '$id'"
if wait_b "SELECT title FROM tasks WHERE id = '$id'" "Купити хліб і молоко"; then pass "edited: shows on the second"; else fail "edited: shows on the second"; fi

edit_a "UPDATE tasks SET completed_at = CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER) WHERE id = '$id'"
if wait_b "SELECT completed_at IS NOT NULL FROM tasks WHERE id = '$id'" 1; then pass "completed: shows on the second"; else fail "completed: shows on the second"; fi

# Two edits of one task: the first instance's, then, later, the second's, which meets the
# first's in the second's next pull while still unsent. The backend keeps the last push it
# gets, and an instance takes what the backend holds: the second edit is made once the first
# has been pushed, as edits seconds apart are (edits made at the same moment may end with the
# earlier one, when a busy machine delivers its push last).
edit_a "UPDATE tasks SET completed_at = NULL, notes = 'перша' WHERE id = '$id'"
wait_a "SELECT notes, dirty FROM tasks WHERE id = '$id'" "перша|0" || fail "the first edit was pushed"
edit_b "UPDATE tasks SET notes = 'друга' WHERE id = '$id'"
if wait_a "SELECT notes FROM tasks WHERE id = '$id'" "друга" && wait_b "SELECT notes FROM tasks WHERE id = '$id'" "друга"; then
  pass "the later of two conflicting edits stays on both"
else
  fail "the later of two conflicting edits stays on both: $(qa "SELECT notes FROM tasks WHERE id = '$id'") / $(qb "SELECT notes FROM tasks WHERE id = '$id'")"
fi

edit_a "DELETE FROM tasks WHERE id = '$id'"
if wait_b "SELECT count(*) FROM tasks WHERE id = '$id'" 0; then pass "deleted: gone on the second"; else fail "deleted: gone on the second"; fi
if wait_a "SELECT count(*) FROM tombstones" 0; then pass "the deletion was sent"; else fail "the deletion was sent"; fi
if grep -h "sync failed" "$work/a.log" "$work/b.log"; then fail "no sync failed"; else pass "no sync failed"; fi

e2e_finish "cloud sync" "$work/a.log" "first instance's log"
