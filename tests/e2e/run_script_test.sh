#!/usr/bin/env bash
# scripts/run in a copy of the tree, with cmake and the program stood in by recorders: it
# builds only the program, writes the launcher entry pointing at the build tree, and starts
# the program with the given arguments.
# Usage: run_script_test.sh <source dir>
set -uo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tree="$work/tree with space"
mkdir -p "$tree/scripts" "$tree/build" "$work/bin" "$work/data"
cp "$src/scripts/run" "$src/scripts/build" "$tree/scripts/"
cp -r "$src/data" "$tree/"
printf '#!/bin/sh\nexit 0\n' > "$tree/scripts/setup"
touch "$tree/build/build.ninja"
printf '#!/bin/sh\necho "program $*"\n' > "$tree/build/moxiwell"
printf '#!/bin/sh\necho "cmake $*" >> "%s"\n' "$work/cmake.log" > "$work/bin/cmake"
chmod +x "$tree/scripts/setup" "$tree/build/moxiwell" "$work/bin/cmake"

failures=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi; }

out=$(PATH="$work/bin:$PATH" XDG_DATA_HOME="$work/data" "$tree/scripts/run" --panel-check 2>&1)
check "the program starts with the arguments" '[ "$out" = "program --panel-check" ]'
check "only the program is built" \
  'grep -qx -- "cmake --build build --parallel [0-9]* --target moxiwell" "$work/cmake.log"'
check "nothing else is built" '[ "$(wc -l < "$work/cmake.log")" -eq 1 ]'
entry="$work/data/applications/moxiwell.desktop"
check "launcher entry points at the build tree" \
  'grep -qxF "Exec=\"$tree/build/moxiwell\"" "$entry"'
check "icon installed for the launcher" '[ -f "$work/data/icons/hicolor/scalable/apps/moxiwell.svg" ]'

[ "$failures" -eq 0 ] || { cat "$work/cmake.log"; exit 1; }
