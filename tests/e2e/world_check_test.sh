#!/usr/bin/env bash
# The world check in the real program under Xvfb: an almost invisible 1200 × 800 window at the
# screen's corner, status 0 and a 1200 × 800 PNG, the report line with the figures the page's
# rules give for the demo journal (one effort per entry: counted = plants; level the largest
# L with 5 × L × (L − 1) ≤ counted; stage from plants), the user's settings file and data
# folder untouched; an output that cannot be written gives status 1 and still the report line.
# Usage: world_check_test.sh <moxiwell>   (run inside xvfb-run, 1440×900)
set -uo pipefail
bin=$1

source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e.sh"
e2e_profile
settings=$XDG_CONFIG_HOME/Moxiwell/Moxiwell.conf
mkdir -p "$(dirname "$settings")"
printf '[General]\nwonderSpots="{\\"pond\\":[0.5,1]}"\nworldStyle=@Variant(\\0\\0\\0\\b\\0\\0\\0\\0)\nappearance=light\n' > "$settings"
cp "$settings" "$work/settings.before"

# PNG width and height: the big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }'; }

cd "$work"
timeout 90 "$bin" --world-check out.png > "$work/check.out" 2> "$work/check.log" &
pid=$!
window_is() {
  local w
  for w in $(shown_windows); do [ "$(window_geometry "$w")" = "0 0 1200 800" ] && return 0; done
  return 1
}
poll=0.2
check "the check's window shows at 0,0, 1200 × 800" wait_until window_is
wait "$pid"
rc=$?
pid=
check "status 0" [ "$rc" -eq 0 ]
check "a 1200 × 800 PNG" [ "$(png_size out.png 2>/dev/null)" = "1200x800" ]

line=$(grep '^world check: ' "$work/check.out")
re='^world check: hud Hud\(level: ([0-9]+), plants: ([0-9]+), counted: ([0-9]+), stage: "([a-z]+)"\), png ([0-9]+) chars, error nil$'
if [[ $line =~ $re ]]; then
  level=${BASH_REMATCH[1]} plants=${BASH_REMATCH[2]} counted=${BASH_REMATCH[3]}
  stage=${BASH_REMATCH[4]} chars=${BASH_REMATCH[5]}
  want_level=1
  while [ $((5 * (want_level + 1) * want_level)) -le "$counted" ]; do want_level=$((want_level + 1)); done
  want_stage=bare
  for s in 1:sprouts 10:grove 50:forest 200:wildwood; do
    [ "$plants" -ge "${s%%:*}" ] && want_stage=${s#*:}
  done
  check "the demo journal is there (160 days: $plants trees)" [ "$plants" -ge 100 -a "$plants" -le 640 ]
  check "the figures follow the page's rules ($line)" \
    [ "$counted" = "$plants" -a "$level" = "$want_level" -a "$stage" = "$want_stage" ]
  check "the count is of the whole data URL" [ "$chars" -gt "$(stat -c %s out.png)" ]
else
  fail "the report line: $(cat "$work/check.out")"
fi
check "the user's settings file is byte-identical" cmp -s "$settings" "$work/settings.before"
check "no database was made" [ ! -e "$XDG_DATA_HOME/Orbel" ]

# An output that cannot be written (a folder under a regular file): status 1, the report line.
touch plain
timeout 90 "$bin" --world-check plain/out.png > "$work/fail.out" 2> "$work/fail.log"
rc=$?
check "an unwritable output gives status 1 (status $rc)" [ "$rc" -eq 1 ]
check "and still the report line" grep -q '^world check: hud Hud(level: .*, error nil$' "$work/fail.out"
if [ "$rc" -ne 1 ]; then
  echo "--- its report"; cat "$work/fail.out"
  echo "--- its log (the end)"; tail -40 "$work/fail.log"
fi

e2e_finish "world check" "$work/check.log"
