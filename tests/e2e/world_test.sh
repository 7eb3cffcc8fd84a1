#!/usr/bin/env bash
# The world in the real program under Xvfb, driven with xdotool: the panel self-check shows
# the world's page; the forest tile opens the world, whose nursery shows the open task's
# seedling in its category's colour; a click on the seedling opens that task in the editor;
# Escape closes the world. What the user sees is read from the screen's pixels (screen_grab)
# and from the item tree on the accessibility bus (a11y_tree); a picture of the open world
# goes to the shots folder.
# Usage: world_test.sh <moxiwell> <screen_grab> <a11y_tree> <shots dir>
#        (run inside dbus-run-session and xvfb-run, 1440×900)
#
# Places on the 1440 × 900 screen: the compact panel's forest tile is centred at (1202, 488);
# the open world covers the screen, its page at x 16, 1408 × 884; the page's nursery centres
# a single seedling at x 720 with its stem's foot at y 828 and its left leaf at (711, 798).
set -uo pipefail
bin=$1
grab=$2
tree_tool=$3
shots=$4

source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.sh"
poll=0.3
e2e_profile
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
mkdir -p "$shots"

tree() { "$tree_tool" Moxiwell 2>/dev/null; }
shown() { tree | grep -v ' hidden$' | grep -qF -- "$1 \"$2\" $3"; }
leaf_is_not() { ! leaf_is "$1"; }
compact() { shown frame "" "(88, 0, 1264, 652)"; }

e2e_a11y_bus

# 1. The panel self-check with the world: status 0 and the page's web view shown in the dump.
MOXIWELL_DB_PATH=$db timeout 120 "$bin" --panel-check world > "$work/check.out" 2> "$work/check.log"
rc=$?
if [ "$rc" -eq 0 ] && grep -q "world true page true" "$work/check.out" \
  && grep -qE "^ +QQuickWebEngineView \(0\.0, 0\.0, 1408\.0, 884\.0\) alpha 1\.0 hidden false$" "$work/check.out"; then
  pass "panel check shows the world's page"
else
  fail "panel check shows the world's page (status $rc): $(cat "$work/check.out")"
fi

# One open task, in the category Work.
start_with_seedling

# 2. The forest tile opens the world; the seedling shows in its category's colour.
check "the forest tile opens the world with the task's seedling" open_world
"$grab" "$shots/world-e2e.png"

# 3. A click on the seedling opens the task: the world closes, the editor shows it.
xdotool mousemove 720 812 click 1
check "a click on the seedling closes the world" wait_until compact
check "and opens the task in the editor" wait_until shown "push button" "Без дати" ""

# 4. Opened again, Escape closes the world.
sleep 0.8
check "the world opens again" open_world
xdotool mousemove 720 300 key Escape
check "Escape closes the world" wait_until compact
check "its page is gone from the screen" leaf_is_not "$colour"

e2e_finish "world"
