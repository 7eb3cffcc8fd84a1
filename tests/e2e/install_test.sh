#!/usr/bin/env bash
# `cmake --install` of the build tree into a throwaway prefix: the program, its launcher entry
# starting the program by name, its icon, the world's web engine plugin and the calendar file
# reader where the program looks for them, in the standard places; nothing else.
# Usage: install_test.sh <build dir>
set -uo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/usr" > "$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }

failures=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi; }
check "program" '[ -x "$work/usr/bin/moxiwell" ]'
check "launcher entry" '[ -f "$work/usr/share/applications/moxiwell.desktop" ]'
check "launcher entry starts the program by name" \
  'grep -qx "Exec=moxiwell" "$work/usr/share/applications/moxiwell.desktop"'
check "launcher entry names the icon" 'grep -qx "Icon=moxiwell" "$work/usr/share/applications/moxiwell.desktop"'
check "icon" '[ -f "$work/usr/share/icons/hicolor/scalable/apps/moxiwell.svg" ]'
check "the world's web engine plugin" \
  '[ "$(find "$work/usr/lib" -path "*/moxiwell/moxiwell-world-web.so" -type f | wc -l)" -eq 1 ]'
check "the calendar file reader" '[ -x "$work/usr/libexec/moxiwell/moxiwell-calendar-reader" ]'
check "no tests or benchmarks" \
  '[ "$(find "$work/usr" -type f | wc -l)" -eq 5 ]'

[ "$failures" -eq 0 ] || { find "$work/usr"; exit 1; }
