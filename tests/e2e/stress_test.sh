#!/usr/bin/env bash
# The real program driven hard under Xvfb for a while, with a task pinned to the desk (a
# second Qt Quick window) and MALLOC_PERTURB_=165 (freed memory is overwritten, so a use after
# free shows). Rounds of random flows with random pauses, some of them short enough to land in
# the middle of an animation: the hot key hides and shows the panel; the categories sheet
# opens, a new category gets a colour and an icon and is cancelled; the settings sheet opens,
# switches its theme and its tabs; sheets open and close again during their animations; the
# date dropdown (a window of its own) opens and closes. Each run of the program ends with a
# SIGTERM at a random step, after which it must end with status 0 within a time limit; then
# it starts again, until the time is up.
# Fails on any other status (a crash, a hang after SIGTERM), on a core file, on a desk widget
# missing, or on data changed by a flow that should change nothing.
# Usage: stress_test.sh <moxiwell> [SECONDS]   (default 60; run inside dbus-run-session and
#        xvfb-run, 1440×900). STRESS_SEED repeats a sequence of flows (the pauses vary).
#
# Places on the 1440 × 900 screen, compact layout (as in categories_test.sh): the side buttons
# "Категорії" at 1144,58 and settings at 1240,49; a sheet's close button at 983,90. In the
# new-category editor: the colour swatches on y 194 from x 463 every 32,
# the icons in 5 rows from 468,234 every 39, "Скасувати" at 584,431. In the settings sheet:
# the theme switch at 969,192, the tabs at 478,132 and 555,132. The tab pill "Всі" at 410,108;
# the only task's row at 800,200 and, expanded, its "Дата й час" at 622,345.
set -uo pipefail
bin=$(realpath "$1")
duration=${2:-60}

source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.sh"
e2e_profile
export MOXIWELL_DB_PATH=$db

seed=${STRESS_SEED:-$$}
RANDOM=$seed
echo "stress: $duration s, seed $seed"

# A sanitized build starts and quits several times slower.
slow=1
nm -D "$bin" 2>/dev/null | grep -q __asan_init && slow=4
quit_limit=$((15 * slow))

# The database file (made by the panel self-check) with one task pinned to the desk, low on
# the left where no click of the flows lands: its top-left corner at x 20, 300 points above
# the screen's bottom edge (the pins are kept in the panel's bottom-left coordinates).
"$bin" --panel-check > "$work/check.out" 2>&1 || { echo "FAILED: the panel self-check"; cat "$work/check.out"; exit 1; }
sqlite3 "$db" "INSERT INTO tasks (id, title, effort, created_at) VALUES ('stresspinnedab', 'Pinned', 1, 0)" \
  || { echo "FAILED: seeding the database"; exit 1; }
mkdir -p "$XDG_CONFIG_HOME/Moxiwell" "$work/cores"
cat > "$XDG_CONFIG_HOME/Moxiwell/Moxiwell.conf" <<'EOF'
[General]
deskPins=@Variant(\0\0\0\b\0\0\0\x1\0\0\0\x1c\0s\0t\0r\0\x65\0s\0s\0p\0i\0n\0n\0\x65\0\x64\0\x61\0\x62\0\0\0\t\0\0\0\x2\0\0\0\x6@4\0\0\0\0\0\0\0\0\0\x6@r\xc0\0\0\0\0\0)
EOF
projects=$(q "SELECT count(*) FROM projects")

# pause [MAX_MS]: a random pause up to MAX_MS (600 by default); one in four is none at all.
pause() {
  local max=${1:-600}
  ((RANDOM % 4 == 0)) && return 0
  sleep "$(awk -v ms=$((RANDOM % max)) 'BEGIN { printf "%.3f", ms / 1000 }')"
}

# Every input goes through `step`, which sends the SIGTERM instead once the run's steps are
# used up (and then fails, so that the flow stops there).
steps_left=0
step() {
  if ((steps_left <= 0)); then return 1; fi
  steps_left=$((steps_left - 1))
  if ((steps_left == 0)); then kill -TERM "$pid"; return 1; fi
  "$@"
}
click() { step xdotool mousemove "$1" "$2" click 1 && pause; }
key() { step xdotool key "$1" && pause; }

shows() { grep -cF "show (was open: false)" "$log"; }
is_open() {
  grep -E "show \(was open: false\)|hide \(was open: true\)" "$log" | tail -1 | grep -qF "show ("
}
# The panel open again after a flow that may have closed it (true also when the steps ran out
# meanwhile or the program died: the run ends there).
reopen() {
  for _ in 1 2 3 4 5; do
    is_open && return 0
    kill -0 "$pid" 2>/dev/null || return 0
    key ctrl+alt+t || return 0
    sleep "$slow"
  done
  is_open
}

flow_hotkey() { key ctrl+alt+t && key ctrl+alt+t; }
flow_categories() {
  click 1144 58 && click 720 152 \
    && click $((463 + 32 * (RANDOM % 12))) 194 \
    && click $((468 + 39 * (RANDOM % 13))) $((234 + 39 * (RANDOM % 4))) \
    && click 584 431 \
    && if ((RANDOM % 2)); then click 1144 58; else click 983 90; fi
}
flow_settings() {
  click 1240 49 || return 1
  if ((RANDOM % 2)); then click 969 192 || return 1; fi
  click 555 132 && click 478 132 \
    && if ((RANDOM % 2)); then click 1240 49; else click 983 90; fi
}
# A sheet's button pressed again, or the other sheet's, while the sheet still moves.
flow_flicker() {
  local a=(1144 58) b=(1240 49)
  if ((RANDOM % 2)); then a=(1240 49); b=(1144 58); fi
  step xdotool mousemove "${a[@]}" click 1 && pause 150 \
    && step xdotool mousemove "${b[@]}" click 1 && pause 150 \
    && step xdotool mousemove "${b[@]}" click 1 && pause
}
flow_dropdown() {
  click 410 108 && click 800 200 && click 622 345 && key Escape && click 800 200
}
flows=(flow_hotkey flow_categories flow_settings flow_flicker flow_dropdown)

# core_report: fails for each core file, with the failing thread's stack and those of the
# threads that were presenting a frame (inside QRhi::endFrame) at the time.
core_report() {
  local core
  for core in "$work"/cores/core*; do
    [ -e "$core" ] || continue
    fail "a core file"
    if command -v gdb > /dev/null; then
      gdb -batch -ex "bt 24" -ex "thread apply all bt 16" "$bin" "$core" 2>/dev/null | awk '
        /^Program terminated/ { print }
        /^Thread / { threads = 1; if (block ~ /endFrame/) printf "%s", block; block = "" }
        /^#/ && !threads { print }
        threads && /^(Thread|#)/ { block = block $0 "\n" }
        END { if (block ~ /endFrame/) printf "%s", block }'
    fi
    rm -f "$core"
  done
}

# wait_quit: waits for the program to end (quit_limit seconds at most) and sets rc to its
# status, or to "hung" (the threads' stacks are printed, and it is killed).
wait_quit() {
  rc=
  for _ in $(seq $((quit_limit * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    rc=hung
    command -v gdb > /dev/null && gdb -batch -p "$pid" -ex "thread apply all bt 12" 2>/dev/null \
      | grep -E '^(Thread|#)' | head -120
    kill -KILL "$pid"
  fi
  wait "$pid" 2>/dev/null
  local status=$?
  [ "$rc" = hung ] || rc=$status
  pid=
}

started=$(date +%s)
runs=0
rounds=0
while (( $(date +%s) - started < duration )) && [ "$failures" -eq 0 ]; do
  runs=$((runs + 1))
  log=$work/run$runs.log
  (cd "$work/cores" && ulimit -c unlimited 2>/dev/null; MALLOC_PERTURB_=165 exec "$bin") \
    > /dev/null 2> "$log" &
  pid=$!
  for _ in $(seq $((100 * slow))); do
    [ "$(shows)" -ge 1 ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ "$(shows)" -lt 1 ]; then
    fail "run $runs: the panel did not open"
  elif ! xwininfo -root -children | grep -qE ' 340x[0-9]+\+20\+600 '; then
    fail "run $runs: the pinned task's desk widget is not on the screen"
  fi
  sleep 0.5
  # The SIGTERM comes after 5 to 120 steps.
  steps_left=$((5 + RANDOM % 116))
  # A program that died stops its run at once (its status is reported below).
  while [ "$failures" -eq 0 ] && (( $(date +%s) - started < duration )) && kill -0 "$pid" 2>/dev/null; do
    rounds=$((rounds + 1))
    "${flows[RANDOM % ${#flows[@]}]}" || break
    reopen || { fail "run $runs: the hot key did not open the panel again"; break; }
  done
  ((steps_left > 0)) && kill -TERM "$pid" 2>/dev/null # the time is up: the run's last step
  wait_quit
  if [ "$rc" = hung ]; then
    fail "run $runs: still running $quit_limit s after its SIGTERM (its threads above)"
  elif ! grep -qF "quit on signal 15" "$log"; then
    fail "run $runs: ended with status $rc before its SIGTERM"
  elif [ "$rc" != 0 ]; then
    fail "run $runs: status $rc after SIGTERM (0 expected)"
  fi
  core_report
  if [ "$failures" -ne 0 ]; then
    echo "--- log of run $runs"; tail -60 "$log"
  fi
done

check "the pinned task is still there and open" \
  test "$(q "SELECT count(*) FROM tasks WHERE id = 'stresspinnedab' AND completed_at IS NULL")" = 1
check "cancelled new categories added nothing" test "$(q "SELECT count(*) FROM projects")" = "$projects"
echo "stress: $runs runs, $rounds rounds in $(( $(date +%s) - started )) s"
[ "$failures" -eq 0 ] && { echo "stress end to end: all passed"; exit 0; }
exit 1
