#!/usr/bin/env bash
# The world page's renderer ended from outside (SIGKILL, as the out-of-memory killer ends it)
# in the real program under Xvfb, driven with xdotool: 1 s after Escape closed the world, again
# 5 s after it (within the hold-off), and 2 s after the hot key hid the panel with the world
# open. Each time the program stays alive; the world shows its page again when next opened
# after the hold-off (the open task's seedling in its category's colour), with the backdrop
# beside the island as dark as at the first load; and while the world is closed the keyboard
# stays with the panel (Escape hides it). What the user sees is read from the screen's pixels.
# Usage: world_renderer_test.sh <moxiwell> <screen_grab>
#        (run inside dbus-run-session and xvfb-run, 1440×900)
#
# Places on the 1440 × 900 screen: the compact panel's forest tile is centred at (1202, 488);
# the open world covers the screen, its page at x 16, 1408 × 884; the page's nursery centres a
# single seedling with its left leaf at (711, 798); (300, 450) is the backdrop left of the
# island.
set -uo pipefail
bin=$1
grab=$2

source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.sh"
e2e_profile

# The backdrop's brightness (the largest of its red, green and blue, 0-255).
backdrop() {
  local c
  c=$(pixels 300 450) || return 1
  printf '%d\n' "0x${c:1:2}" "0x${c:3:2}" "0x${c:5:2}" | sort -n | tail -1
}
compact() { panel_shown; }
# The world page's renderer: the live process that the engine's zygote (a child of the
# program) forked for the page (an ended one may linger as a zombie until the zygote reaps it).
renderer() {
  local z
  for z in $(pgrep -P "$pid" -f QtWebEngineProcess); do
    ps -o pid=,stat= --ppid "$z" | awk '$2 !~ /^Z/ { print $1 }'
  done | head -1
}
another_renderer() { local r; r=$(renderer); [ -n "$r" ] && [ "$r" != "$1" ]; }
alive() { kill -0 "$pid" 2>/dev/null; }
# end_renderer COUNT: kills the page's renderer and waits until the program has heard of the
# COUNT-th end.
end_renderer() {
  local r
  r=$(renderer)
  [ -n "$r" ] || { fail "a renderer to end (end $1)"; return 1; }
  kill -KILL "$r"
  wait_for "$work/log" "the world page's renderer ended" "$1"
}
# until SECONDS: sleeps until the clock (SECONDS since the script started) reads SECONDS.
until_clock() { while [ "$SECONDS" -lt "$1" ]; do sleep 0.2; done; }

# One open task, in the category Work; the panel opens at launch.
MOXIWELL_DB_PATH=$db timeout 120 "$bin" --panel-check > "$work/check.out" 2> "$work/check.log"
start_with_seedling

poll=0.3
check "the world opens with the task's seedling" open_world
first=$(backdrop)
if [ -n "$first" ] && [ "$first" -lt 64 ]; then
  pass "the backdrop beside the island is dark ($first)"
else
  fail "the backdrop beside the island is dark ($first)"
fi

# 1. Closed with Escape, its renderer ended 1 s later: the page is loaded again at once.
xdotool mousemove 720 300 key Escape
check "Escape closes the world" wait_until compact
sleep 1
ended=$(renderer)
end_renderer 1
check "its page is loaded again at once" wait_until another_renderer "$ended"
loaded=$SECONDS
check "the program stays alive after the renderer ended with the world closed" alive

# 2. Ended again 5 s after Escape, within the hold-off: the page stays down until an opening
#    after it.
sleep 4
end_renderer 2
check "the program stays alive after a second end within the hold-off" alive

# The keyboard is the panel's while the world is closed.
xdotool key Escape
check "Escape hides the panel" wait_until panel_hidden

# 3. Opened after the hold-off (10 s from the last load again; a margin for late timers): the
#    world is back, its backdrop as at the first load.
until_clock $((loaded + 13))
check "the hot key shows the panel" open_by_hotkey
sleep 1
check "the world opens again with the task's seedling" open_world
loaded=$SECONDS
check "its backdrop is as dark as at the first load" [ "$(backdrop)" = "$first" ]

# 4. The hot key hides the panel with the world open; its renderer ended 2 s later, within the
#    hold-off (20 s now).
xdotool key ctrl+alt+t
check "the hot key hides the panel" wait_until panel_hidden
sleep 2
end_renderer 3
check "the program stays alive after the renderer ended with the panel hidden" alive

# 5. Opened after that hold-off: back again, as at the first load.
until_clock $((loaded + 23))
check "the hot key shows the panel again" open_by_hotkey
sleep 1
check "the world opens once more with the task's seedling" open_world
check "its backdrop is still as dark as at the first load" [ "$(backdrop)" = "$first" ]
xdotool mousemove 720 300 key Escape
check "Escape closes the world" wait_until compact
check "the program is alive at the end" alive

e2e_finish "world renderer"
