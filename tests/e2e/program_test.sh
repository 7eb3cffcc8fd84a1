#!/usr/bin/env bash
# The real program under Xvfb with a session bus and a status-notifier watcher: the tray
# item and its menu, the hot key, a second start, the panel and edit self-checks.
# Usage: program_test.sh <moxiwell> <sni_watcher>   (run inside dbus-run-session and xvfb-run)
set -uo pipefail
bin=$1
watcher=$2

source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.sh"
e2e_profile

# The watcher is the tray host too: a method name written to fd 8 clicks the item.
mkfifo "$work/host.in"
exec 8<>"$work/host.in"
"$watcher" < "$work/host.in" > "$work/watcher.log" 2>&1 &
pids+=($!)
wait_for "$work/watcher.log" "watcher ready" || { echo "no status-notifier watcher"; exit 1; }

MOXIWELL_DB_PATH=$work/first.db "$bin" > "$work/first.out" 2> "$work/first.log" &
first=$!
pids+=($first)

# The tray item and its menu. Qt exports the menu beside the item, not always before the
# watcher hears of the item: its layout is read until it holds every entry (a minute at
# most, which only a hung program reaches).
entries=("Відкрити Moxiwell   Ctrl+Alt+T" "Відкривати наведенням на центр верхнього краю екрана"
         "Запускати при вході" "Перевірити оновлення…" "Вийти")
menu_layout() {
  gdbus call --session --dest "$service" --object-path /MenuBar \
    --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]' 2>&1
}
menu_complete() {
  local label layout
  layout=$(menu_layout)
  for label in "${entries[@]}"; do grep -qF -- "'$label'" <<<"$layout" || return 1; done
}
if wait_for "$work/watcher.log" "item "; then
  pass "tray item registered"
  service=$(awk '/^item /{print $2; exit}' "$work/watcher.log")
  wait_long menu_complete
  layout=$(menu_layout)
  for label in "${entries[@]}"; do
    if grep -qF -- "'$label'" <<<"$layout"; then pass "menu entry $label"; else fail "menu entry $label"; fi
  done
else
  fail "tray item registered"
fi

# Started without "--" arguments, the panel opens by itself shortly after launch. Opening
# and closing are read from the X server: the panel's window on screen at the top centre, or
# none of the program's windows on screen.
check "panel opens at launch" wait_until panel_shown

# The hot key toggles: hide the open panel, show it, hide it again.
sleep 0.5
xdotool key ctrl+alt+t
check "hot key hides the panel" wait_until panel_hidden
sleep 0.5
xdotool key ctrl+alt+t
check "hot key shows the panel" wait_until panel_shown
sleep 0.5
xdotool key ctrl+alt+t
check "hot key hides the panel again" wait_until panel_hidden
[ "$(grep -c 'hotkey$' "$work/first.log")" -eq 3 ] || fail "each hot-key press is logged"

# The tray item: a left click toggles the panel, a right click only logs (the host shows the
# menu); the menu's check marks are read when it is about to show.
if [ -n "${service:-}" ]; then
  sni() { gdbus call --session --dest "$service" --object-path /StatusNotifierItem \
    --method "org.kde.StatusNotifierItem.$1" 10 10 > /dev/null; }
  # checked LABEL: the toggle state of the menu entry LABEL right after AboutToShow.
  checked() {
    gdbus call --session --dest "$service" --object-path /MenuBar \
      --method com.canonical.dbusmenu.AboutToShow 0 > /dev/null
    gdbus call --session --dest "$service" --object-path /MenuBar \
      --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]' \
      | grep -oF -e "'$1'" -e "'toggle-state': <0>" -e "'toggle-state': <1>" \
      | grep -A1 -xF "'$1'" | grep -o '<[01]>' | head -1
  }
  sleep 0.5
  sni Activate
  if wait_until panel_shown && grep -qF "leaf clicked" "$work/first.log"; then
    pass "left click on the tray item shows the panel"
  else
    fail "left click on the tray item shows the panel"
  fi
  sleep 0.5
  sni ContextMenu
  wait_for "$work/first.log" "leaf clicked" 2 || fail "right click on the tray item is logged"
  sleep 0.5 # longer than the panel takes to leave the screen
  panel_shown || fail "right click leaves the panel alone"
  # On a real tray the press of a right click lands on the tray host, another program, and
  # closes the panel as an outside click; the host then calls ContextMenu, which puts the
  # panel back before it has left the screen: the program takes a right click within 500 ms
  # of a close as the click that closed it. The host stand-in calls as soon as the close is
  # in the log. A busy machine can still stretch the time between them past 500 ms, so a try
  # counts only if the test saw both within 500 ms (the program's own gap lies inside that
  # span); a slower try is made again.
  mkfifo "$work/tick"
  exec 7<>"$work/tick"
  # next_line TEXT: reads the log on fd 9 until a line holding TEXT (a minute at most),
  # pausing on fd 7 rather than starting a program per look.
  next_line() {
    local line= more
    for _ in $(seq 30000); do
      if IFS= read -r -u 9 more; then
        line+=$more
        [[ $line == *"$1"* ]] && return 0
        line=
      else
        line+=$more # a line not yet written whole
        read -r -t 0.002 -u 7 _
      fi
    done
    return 1
  }
  outcome=
  for _ in 1 2 3 4 5; do
    exec 9< "$work/first.log"
    while read -r -u 9 _; do :; done
    start=${EPOCHREALTIME//[.,]/}
    xdotool mousemove 1430 5 click 3 &
    click=$!
    next_line "hide (was open: true)" || { wait "$click"; outcome="the outside click left it open"; break; }
    echo ContextMenu >&8
    next_line "leaf clicked"
    took=$(( ${EPOCHREALTIME//[.,]/} - start ))
    exec 9<&-
    wait "$click"
    sleep 0.6 # longer than the panel takes to leave the screen
    if panel_shown; then outcome=open; break; fi
    if [ "$took" -lt 500000 ]; then outcome="closed, $((took / 1000)) ms from press to right click"; break; fi
    outcome="no try within 500 ms"
    sni Activate
    wait_until panel_shown
  done
  if [ "$outcome" = open ]; then
    pass "right click on the tray item leaves the open panel open"
  else
    fail "right click on the tray item leaves the open panel open ($outcome)"
  fi
  sni Activate
  check "left click hides the panel" wait_until panel_hidden

  hover="Відкривати наведенням на центр верхнього краю екрана"
  login="Запускати при вході"
  if [ "$(checked "$hover")" = "<1>" ] && [ "$(checked "$login")" = "<0>" ]; then
    pass "check marks follow the settings"
  else
    fail "check marks follow the settings (hover $(checked "$hover"), login $(checked "$login"))"
  fi
  id=$(gdbus call --session --dest "$service" --object-path /MenuBar \
    --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]' | grep -oP "\(\d+(?=, \{[^}]*'$hover')" | tr -d '(')
  gdbus call --session --dest "$service" --object-path /MenuBar \
    --method com.canonical.dbusmenu.Event -- "$id" clicked '<0>' 0 > /dev/null
  sleep 0.5
  if [ "$(checked "$hover")" = "<0>" ]; then pass "hover entry turns hover opening off"; else fail "hover entry turns hover opening off"; fi
fi

# A second start without MOXIWELL_DB_PATH, with its own home, hands over to the first.
sleep 0.5
mkdir -p "$work/home2"
HOME=$work/home2 XDG_CONFIG_HOME=$work/home2/.config XDG_DATA_HOME=$work/home2/.local/share \
  env -u MOXIWELL_DB_PATH timeout 20 "$bin" > "$work/second.out" 2>&1
rc=$?
if [ "$rc" -eq 0 ]; then pass "second start exits 0"; else fail "second start exits 0 (status $rc)"; fi
check "second start opens the first one's panel" wait_until panel_shown

# A self-check that cannot run beside the first instance fails instead of passing.
HOME=$work/home2 env -u MOXIWELL_DB_PATH timeout 20 "$bin" --edit-check > "$work/blocked.out" 2>&1
rc=$?
if [ "$rc" -eq 1 ] && grep -q "not run" "$work/blocked.out"; then
  pass "edit check beside a running instance fails"
else
  fail "edit check beside a running instance fails (status $rc: $(cat "$work/blocked.out"))"
fi

# The panel self-check in a process of its own.
MOXIWELL_DB_PATH=$work/check.db timeout 60 "$bin" --panel-check > "$work/panel.out" 2> "$work/panel.log"
rc=$?
line=$(grep -m1 "^panel frame (" "$work/panel.out")
if [ "$rc" -eq 0 ] && grep -qF "panel frame (88.0, 248.0, 1264.0, 652.0) visible true open true world false" <<<"$line"; then
  pass "panel check: $line"
else
  fail "panel check (status $rc): $line $(tail -5 "$work/panel.log")"
fi
# Beside the first instance, which holds Control+Alt+T, the grab fails and says so.
if grep -qF "hotkey not registered: 10" "$work/panel.log"; then pass "failed grab logged"; else fail "failed grab logged"; fi

# The edit self-check leaves the session's clipboard alone.
printf 'what the user copied' | xclip -selection clipboard
pids+=($(pgrep -n xclip))
MOXIWELL_DB_PATH=$work/edit.db timeout 30 "$bin" --edit-check > "$work/edit.out" 2>&1
rc=$?
expected='edit check: Ctrl+A+Ctrl+C handled true, pasteboard "Moxiwell copy check"'
if [ "$rc" -eq 0 ] && grep -qxF -- "$expected" "$work/edit.out"; then pass "edit check"; else fail "edit check (status $rc): $(cat "$work/edit.out")"; fi
clip=$(timeout 5 xclip -o -selection clipboard 2>/dev/null)
if [ "$clip" = "what the user copied" ]; then pass "clipboard untouched"; else fail "clipboard untouched (now: $clip)"; fi

# A logout's SIGTERM ends the program normally, with status 0.
kill -TERM "$first"
# status_of PID: sets rc to its exit status, or "running" after a minute. The signal is
# taken on the main thread, which a busy machine may keep building the panel for seconds.
status_of() {
  for _ in $(seq 600); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$1" 2>/dev/null; then rc=running; else wait "$1"; rc=$?; fi
}
status_of "$first"
if [ "$rc" = 0 ] && grep -qF "quit on signal 15" "$work/first.log"; then
  pass "SIGTERM ends the program with status 0"
else
  fail "SIGTERM ends the program with status 0 (status $rc)"
fi
# So do Control+C (SIGINT) and a closed terminal (SIGHUP). Job control keeps the shell from
# starting the program with SIGINT ignored, as it does for background commands.
set -m
for sig in INT HUP; do
  MOXIWELL_DB_PATH=$work/$sig.db "$bin" > /dev/null 2> "$work/$sig.log" &
  pid=$!
  pids+=($pid)
  wait_until panel_shown || fail "SIG$sig: the panel opens at launch" # launching has finished
  kill -"$sig" "$pid"
  status_of "$pid"
  if [ "$rc" = 0 ]; then pass "SIG$sig ends the program with status 0"; else fail "SIG$sig ends the program with status 0 (status $rc)"; fi
done
set +m

# A crash leaves its trace: a forced SIGSEGV writes the signal and the failing thread's stack
# to the log, and the process still dies of that signal (no core file here).
MOXIWELL_DB_PATH=$work/segv.db bash -c 'ulimit -c 0; exec "$0"' "$bin" > /dev/null 2> "$work/segv.log" &
pid=$!
wait_for "$work/segv.log" "show (was open: false)"
kill -SEGV "$pid"
status_of "$pid"
if [ "$rc" = 139 ] && grep -qxF "moxiwell.crash: fatal signal 11 (SIGSEGV), backtrace:" "$work/segv.log" \
   && [ "$(grep -c "/moxiwell(" "$work/segv.log")" -ge 2 ]; then
  pass "a SIGSEGV writes its backtrace to the log"
else
  fail "a SIGSEGV writes its backtrace to the log (status $rc): $(tail -5 "$work/segv.log")"
fi

e2e_finish "program" "$work/first.log" "first instance log"
