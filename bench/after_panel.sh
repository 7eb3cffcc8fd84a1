#!/usr/bin/env bash
# Runs the program given and, once the panel's window (1264 × 652) has shown and settled, sends
# it one xdotool command: the hot key to close it ("key ctrl+alt+t"), or a click on the forest
# tile of the compact panel to open the world ("mousemove 1202 488 click 1", on a 1440 × 900
# screen). The program goes on.
# Usage: after_panel.sh "XDOTOOL ARGUMENTS" PROGRAM [ARGS...]   (on an X display;
#        footprint.sh runs it)
action=$1
shift
(
  for _ in $(seq 300); do
    xwininfo -root -tree 2>/dev/null | grep -q ' 1264x652+' && break
    sleep 0.2
  done
  sleep 2
  # shellcheck disable=SC2086 # the command's words
  xdotool $action
) &
exec "$@"
