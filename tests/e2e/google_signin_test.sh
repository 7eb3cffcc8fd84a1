#!/usr/bin/env bash
# Signing in with Google in the real program under Xvfb, driven with xdotool: the fake Google
# and the backend peer on 127.0.0.1, and a "browser" ($BROWSER through xdg-open) that follows
# the sign-in page to the program's redirect. The profile tab's "Увійти з Google" ends with
# the user shown and the session in the keyring, and the category and tasks the database held
# before it pushed to the peer under that user at once, the local rows left clean; after a new
# start that finds the session there, linking a second Google identity shows "прив'язано"; a
# token whose nonce is not the one asked for is refused by the peer and shows the sign-in
# failure; Cancel in the sign-in window leaves no message and closes the port.
# What the user sees is read from the item tree on the accessibility bus (a11y_tree).
# Usage: google_signin_test.sh <moxiwell> <a11y_tree> <backend_peer> <fake_google>
#          <backend/schema.sql> <follow_url.sh>
#        (run inside with_keyring.sh and xvfb-run, 1440×900, beside PostgreSQL)
#
# Places on the 1440 × 900 screen: the settings side button is centred at (1234, 58); the
# settings sheet's "Профіль" pill at (555, 133).
set -uo pipefail
bin=$1
tree_tool=$2
peer_bin=$3
google_bin=$4
schema=$5
follow=$6

source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.sh"
poll=0.3 # the accessible tree is read over the bus: not more often than this
e2e_profile
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export XDG_CURRENT_DESKTOP= DE=

tree() { "$tree_tool" Moxiwell 2>>"$work/tree.err"; }
shown() { tree | grep -v ' hidden$' | grep -qF -- "$1 \"$2\""; }
gone() { ! shown "$1" "$2"; }
centre() {
  tree | grep -v ' hidden$' | grep -F -- "$1 \"$2\"" | head -1 \
    | sed -E 's/.*\((-?[0-9]+), (-?[0-9]+), ([0-9]+), ([0-9]+)\)$/\1 \2 \3 \4/' \
    | awk '{ printf "%d %d\n", $1 + $3 / 2, $2 + $4 / 2 }'
}
click_at() { xdotool mousemove "$1" "$2" click 1; sleep 0.4; }
click_on() { # click_on ROLE NAME
  local at
  at=$(centre "$1" "$2")
  [ -n "$at" ] || { echo "no $1 \"$2\" on screen"; return 1; }
  # shellcheck disable=SC2086
  click_at $at
}

# The peers. The backend peer stops when its standard input closes: a pipe held open here.
# It allows linking, as a project set up as backend/README.md says.
mkfifo "$work/peer.in"
exec 7<>"$work/peer.in"
"$peer_bin" --schema "$schema" --manual-linking < "$work/peer.in" > "$work/peer.out" 2> "$work/peer.log" &
pids+=($!)
"$google_bin" > "$work/google.out" 2> "$work/google.log" &
pids+=($!)
wait_for "$work/peer.out" "backend peer listening" || { echo "no backend peer"; cat "$work/peer.log"; exit 1; }
wait_for "$work/google.out" "fake google listening" || { echo "no fake Google"; cat "$work/google.log"; exit 1; }
peer=http://127.0.0.1:$(sed -nE 's/.*127\.0\.0\.1:([0-9]+).*/\1/p' "$work/peer.out")
google=http://127.0.0.1:$(sed -nE 's/.*127\.0\.0\.1:([0-9]+).*/\1/p' "$work/google.out")
client=1234-fake.apps.googleusercontent.com
control() { curl -sf -X POST "$1" --data-binary "$2" > /dev/null; }
control "$peer/test/id_token" "{\"provider\":\"google\",\"audience\":\"$client\",
  \"issuer\":\"https://accounts.google.com\",\"jwks_url\":\"$google/oauth2/v3/certs\"}" \
  || { echo "the peer took no identity token check"; exit 1; }

# The browser: notes each page; follows it unless told to stay ($work/stay).
cat > "$work/browser" <<EOF
#!/bin/sh
echo "\$1" >> "$work/pages"
[ -e "$work/stay" ] && exit 0
exec "$follow" "\$1"
EOF
chmod +x "$work/browser"
export BROWSER=$work/browser

# Local rows from before the sign-in: the panel self-check makes the database file (sync off),
# and a category with three tasks is written through the store's change-tracking triggers, as
# the program's own edits are; the sign-in must push them.
MOXIWELL_DB_PATH=$db timeout 60 "$bin" --panel-check > "$work/check.out" 2> "$work/check.log" \
  || { echo "the panel self-check failed"; cat "$work/check.log"; exit 1; }
sqlite3 "$db" "INSERT INTO projects (id, name, color, species, created_at)
    VALUES ('seed-garden', 'Garden', '#2FA84F', 'oak', 1700000000000);
  INSERT INTO tasks (id, project_id, title, effort, created_at) VALUES
    ('seed-task-1', 'seed-garden', 'Water the roses', 1, 1700000000001),
    ('seed-task-2', 'seed-garden', 'Cut the hedge', 2, 1700000000002),
    ('seed-task-3', NULL, 'Call the plumber', 3, 1700000000003);" \
  || { echo "seeding the database failed"; exit 1; }
[ "$(q "SELECT count(*) FROM tasks WHERE id LIKE 'seed-task-%' AND dirty = 1")" = 3 ] \
  || { echo "the seeded tasks are not marked for upload"; exit 1; }

mkdir -p "$XDG_CONFIG_HOME/Moxiwell"
cat > "$XDG_CONFIG_HOME/Moxiwell/Moxiwell.conf" <<EOF
[General]
backendUrl=$peer
backendKey=sb_publishable_moxiwellLoopbackPeerTestKey0001
googleAccountsBase=$google
googleOAuthBase=$google
googleApiBase=$google
googleClientId=$client
googleClientSecret=fake-client-secret
EOF

# The session item in the keyring, as the Secret Service lists it (unlocked items first).
keyring_has_session() {
  gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets \
    --method org.freedesktop.Secret.Service.SearchItems \
    "{'server': 'app.moxiwell.mac', 'user': 'session'}" 2>/dev/null \
    | grep -q "^(\[objectpath '/"
}
keyring_lacks_session() { ! keyring_has_session; }
# A query on the peer's database, with full rights.
database=$(sed -nE 's/.* database ([^ ]+).*/\1/p' "$work/peer.out")
peer_query() { psql -qAt -d "$database" -c "$1" 2>/dev/null; }
port_closed() { ! curl -s -o /dev/null "http://127.0.0.1:$1/"; }

e2e_a11y_bus

# start_profile: starts the program, opens the settings sheet and its profile tab.
start_profile() {
  xdotool mousemove 720 800
  MOXIWELL_DB_PATH=$db "$bin" >> "$work/out" 2>> "$work/log" &
  pid=$!
  wait_for "$work/log" "show (was open: false)" "$1" || { echo "the panel did not open"; cat "$work/log"; exit 1; }
  wait_until shown frame "" || echo "the panel is not in the item tree"
  sleep 1.5 # the card and the column settle
  click_at 1234 58
  sleep 0.5
  click_at 555 133
}
start_profile 1
check "the profile tab offers Увійти з Google" wait_until shown "push button" "Увійти з Google"

# 1. Sign in: the browser goes through Google's page; the peer checks the identity token's
# signature, its audience, and the raw nonce against the hash in the token; the user is
# shown and the session is in the keyring.
click_on "push button" "Увійти з Google"
check "signed in: the user is shown" wait_until shown label "tester@example.com · Google"
check "the session is in the keyring" wait_until keyring_has_session
check "the peer made the user from the checked token" \
  test "$(peer_query "select count(*) from auth.identities where provider = 'google' and provider_id = '1000001'")" = 1
check "the sync mode became cloud" wait_until grep -q "^syncMode=cloud" "$XDG_CONFIG_HOME/Moxiwell/Moxiwell.conf"

# The sign-in pushes the local rows itself, without waiting for the 20 s timer. It starts a
# pass before its last step, the read of the user's identities (after which Google shows
# "прив'язано"), so the pass's first read of the rows has reached the peer by the time the
# mark shows. A pass the timer started instead would come at its next tick: after the mark,
# unless that tick falls in between. Told apart by order, not by the clock, this holds
# however long the sign-in takes on a busy machine.
# requests_after_grant: the peer's requests after the sign-in's token grant, one a line:
# "METHOD PATH" and, for a write, the ids of the rows it carries.
requests_after_grant() {
  curl -sf "$peer/test/requests" | python3 -c '
import json, sys, urllib.parse
requests = json.load(sys.stdin)
grants = [i for i, r in enumerate(requests) if r["method"] == "POST"
          and r["target"].startswith("/auth/v1/token?grant_type=id_token")]
for r in requests[grants[0] + 1:] if grants else []:
    path = urllib.parse.urlsplit(r["target"]).path
    rows = json.loads(r["body"]) if r["method"] == "POST" and r["body"] else []
    ids = " ".join(row["id"] for row in rows if isinstance(row, dict) and "id" in row)
    print(r["method"], path, ids)'
}
check "the sign-in reads the user's identities back: Google прив'язано" \
  wait_until shown label "прив'язано"
check "the sign-in's own pass reached the peer before its identities showed" \
  grep -q "^GET /rest/v1/" <<<"$(requests_after_grant)"

# Each seeded row is on the peer once, owned by the signed-in user, and nothing is left to
# upload locally.
google_user="select user_id from auth.identities where provider = 'google' and provider_id = '1000001'"
pushed() { # pushed TABLE IDS: the rows of IDS on the peer, each once and the user's
  test "$(peer_query "select count(*) from public.$1 where id in ($2) and user_id = ($google_user)")" \
    = "$(awk -F, '{ print NF }' <<<"$2")" \
    && test "$(peer_query "select count(*) from public.$1 where id in ($2)")" \
      = "$(awk -F, '{ print NF }' <<<"$2")"
}
pushed_all() {
  pushed projects "'seed-garden'" && pushed tasks "'seed-task-1', 'seed-task-2', 'seed-task-3'"
}
check "the seeded category and tasks reached the peer under the signed-in user" \
  wait_until pushed_all
# They went up in that first pass: the first writes after the grant carry them, and before
# those writes each synced table was read once (a later pass reads them all again).
first_pass_pushed() {
  awk '
    $2 !~ /^\/rest\/v1\// { next }
    $1 == "GET" && (wrote || ++reads[$2] > 1) { exit }
    $1 == "POST" { for (i = 3; i <= NF; i++) sent[$i] = 1; wrote = 1 }
    END { print (sent["seed-garden"] && sent["seed-task-1"] && sent["seed-task-2"] \
                 && sent["seed-task-3"]) ? "yes" : "no" }' <<<"$(requests_after_grant)" \
    | grep -qx yes
}
check "the sign-in's first pass pushed the seeded rows" first_pass_pushed
check "the tasks arrived whole" test "$(peer_query "select string_agg(id || '|' || coalesce(project_id, '-') || '|' || title || '|' || effort, ';' order by id)
    from public.tasks where id like 'seed-task-%'")" \
  = "seed-task-1|seed-garden|Water the roses|1;seed-task-2|seed-garden|Cut the hedge|2;seed-task-3|-|Call the plumber|3"
no_dirty() {
  test "$(q "select (select count(*) from projects where dirty = 1) + (select count(*) from tasks where dirty = 1)
    + (select count(*) from subtasks where dirty = 1) + (select count(*) from task_groups where dirty = 1)
    + (select count(*) from tombstones)")" = 0
}
check "the local rows are clean after the push" wait_until no_dirty
check "the store's bookkeeping belongs to the signed-in user" \
  test "$(q "select value from sync_state where key = 'user'")" = "$(peer_query "$google_user")"

# 2. Linking. The peer's user is left with an Apple identity only, and the program starts
# again: it finds the session in the keyring, reads the identities and offers Google; the
# link adds a second Google identity and the row shows "прив'язано".
peer_query "update auth.identities set provider = 'apple'" > /dev/null
kill "$pid"; wait "$pid" 2>/dev/null
# The next program joins the accessibility bus once the registry has let the last one go.
no_program() { ! "$tree_tool" Moxiwell > /dev/null 2>&1; }
wait_until no_program || echo "the registry still lists the program that ended"
start_profile 2
check "a new start finds the session in the keyring" wait_until shown label "tester@example.com · Google"
check "Google can be linked" wait_until shown "push button" "Прив'язати"
control "$google/test/subject" "second-identity"
click_on "push button" "Прив'язати"
check "linked: прив'язано" wait_until shown label "прив'язано"
check "the peer holds the second identity" \
  test "$(peer_query "select count(*) from auth.identities where provider = 'google' and provider_id = 'second-identity'")" = 1
check "still the same user" shown label "tester@example.com · Google"

# 3. Signed out, a sign-in whose token carries a nonce other than the one asked for is
# refused by the peer, and the profile says so.
click_on "push button" "Вийти"
check "signed out" wait_until shown "push button" "Увійти з Google"
check "the session left the keyring" wait_until keyring_lacks_session
control "$google/test/subject" "1000001"
control "$google/test/token_nonce" "0000000000000000000000000000000000000000000000000000000000000000"
click_on "push button" "Увійти з Google"
check "a nonce that does not match: Не вдалося увійти" \
  wait_until shown label "Не вдалося увійти. Спробуйте ще раз."
check "and nobody is signed in" keyring_lacks_session
control "$google/test/token_nonce" ""

# 4. Cancel in the sign-in window: no message, and the redirect's port is closed.
touch "$work/stay"
: > "$work/pages"
click_on "push button" "Увійти з Google"
check "the browser got the sign-in page" wait_for "$work/pages" "/o/oauth2/v2/auth"
port=$(sed -nE 's/.*redirect_uri=http%3A%2F%2F127\.0\.0\.1%3A([0-9]+).*/\1/p' "$work/pages" | head -1)
check "the sign-in page names the redirect's port ($port)" test -n "$port"
check "the port listens" curl -s -o /dev/null "http://127.0.0.1:$port/"
# The window (460 × 140, centred) shows Cancel at the middle of its foot.
if wait_until shown "push button" "Скасувати"; then
  click_on "push button" "Скасувати"
else
  click_at 720 488
fi
check "Cancel closes the port" wait_until port_closed "$port"
check "Cancel leaves no message" gone label "Не вдалося увійти. Спробуйте ще раз."
check "nor a Google failure" gone label "Вхід через Google не вдався."

[ "$failures" -eq 0 ] || { echo "--- item tree"; tree; sort "$work/tree.err" | uniq -c; }
e2e_finish "google sign-in"
