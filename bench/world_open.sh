#!/usr/bin/env bash
# Runs the program given and opens its world with a click on the forest tile of the compact
# panel (centred at 1202, 488 on a 1440 × 900 screen) once the panel's window (1264 × 652) has
# shown and settled; the program goes on.
# Usage: world_open.sh PROGRAM [ARGS...]   (on an X display; world_footprint.sh runs it)
(
  for _ in $(seq 300); do
    xwininfo -root -tree 2>/dev/null | grep -q ' 1264x652+' && break
    sleep 0.2
  done
  sleep 2
  xdotool mousemove 1202 488 click 1
) &
exec "$@"
