#!/usr/bin/env bash
# A fresh configure of the source tree prints no warnings and reports no missing package.
# Usage: configure_test.sh <source dir>
set -uo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    > "$work/out.log" 2>&1; then
  cat "$work/out.log"
  exit 1
fi
if grep -E -A4 "CMake Warning|Could NOT find" "$work/out.log"; then
  echo "FAILED: the configure step warns"
  exit 1
fi
echo "ok: configure without warnings"
