#!/usr/bin/env bash
# The main road in the real program under Xvfb: Control+Alt+T opens the panel with the
# keyboard in the capture line, a typed line is stored by Enter (read back from the database
# file), and the line is empty again.
# Usage: capture_program_test.sh <moxiwell> <cyrillic_keys>
#        (run inside dbus-run-session and xvfb-run)
set -uo pipefail
bin=$1
keymap=$2

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
pass() { echo "ok: $1"; }
fail() { echo "FAILED: $1"; failures=$((failures + 1)); }
# wait_until COMMAND...: until the command succeeds (10 s at most).
wait_until() {
  for _ in $(seq 100); do
    "$@" > /dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
# The capture line's text, through select-all and copy.
line_text() {
  printf 'nothing copied' | xclip -selection clipboard
  pids+=($(pgrep -n xclip))
  sleep 0.2
  xdotool key ctrl+a ctrl+c End
  sleep 0.3
  timeout 5 xclip -o -selection clipboard 2>/dev/null
}

export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
"$keymap" || { echo "could not put the Cyrillic letters on keys"; exit 1; }

db=$work/orbel.db
# A login launch keeps the panel closed until the hot key opens it.
MOXIWELL_DB_PATH=$db "$bin" --autostart > "$work/out" 2> "$work/log" &
pids+=($!)
# The hot key is grabbed once launching has finished: press it until the panel shows.
opened=0
for _ in $(seq 20); do
  xdotool key ctrl+alt+t
  for _ in $(seq 10); do
    grep -qF "show (was open: false)" "$work/log" && { opened=1; break 2; }
    sleep 0.1
  done
done
if [ "$opened" -eq 1 ]; then pass "Control+Alt+T opens the panel"; else fail "Control+Alt+T opens the panel"; fi
sleep 0.5

typed="Купити молоко завтра 9:30 #Personal !"
xdotool type --delay 40 "$typed"
sleep 0.3
got=$(line_text)
if [ "$got" = "$typed" ]; then pass "the typed line is in the capture line"; else fail "the typed line is in the capture line (got: $got)"; fi

xdotool key Return
row() {
  sqlite3 "$db" "SELECT t.title, t.due_at, t.remind_before, t.priority, p.name
                 FROM tasks t LEFT JOIN projects p ON p.id = t.project_id"
}
wait_until test -n "$(row)"
due=$(( $(date -d "tomorrow 09:30" +%s) * 1000 ))
expected="Купити молоко|$due|0|3|Personal"
if [ "$(row)" = "$expected" ]; then pass "Enter stores the task: $(row)"; else fail "Enter stores the task (got: $(row), expected: $expected)"; fi

# Empty again: a lone "x" typed now is the whole line.
xdotool type "x"
got=$(line_text)
if [ "$got" = "x" ]; then pass "the line is empty after Enter"; else fail "the line is empty after Enter (then: $got)"; fi

# Closing and reopening keeps the line and gives it the keyboard again.
xdotool key ctrl+alt+t
wait_until grep -qF "hide (was open: true)" "$work/log"
sleep 0.5
xdotool key ctrl+alt+t
wait_until test "$(grep -cF "show (was open: false)" "$work/log")" -ge 2
sleep 0.5
xdotool type "y"
got=$(line_text)
if [ "$got" = "xy" ]; then pass "reopening keeps the line and its focus"; else fail "reopening keeps the line and its focus (then: $got)"; fi

if [ "$failures" -eq 0 ]; then echo "capture end to end: all passed"; exit 0; fi
echo "--- program log"; cat "$work/log"
exit 1
