#!/bin/bash
# The snapshot mode of the program: all 34 files at their sizes with the folder line, SHOTS
# choosing panel shots, the user's files untouched, and a failure for an unwritable folder.
set -u
program="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A home of the user's with a database and settings; checksummed before and after.
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME MOXIWELL_DB_PATH SHOTS
mkdir -p "$HOME/.config/Moxiwell" "$HOME/.local/share/Orbel"
printf '[General]\nlightTheme=true\ndeskPins=@Variant(\\0\\0\\0\\b\\0\\0\\0\\0)\n' \
  > "$HOME/.config/Moxiwell/Moxiwell.conf"
head -c 4096 /dev/urandom > "$HOME/.local/share/Orbel/orbel.db"
sums() { (cd "$HOME" && find . -type f -print0 | sort -z | xargs -0 sha256sum; find . | sort); }
before=$(sums)

# PNG width and height from the header.
size() { python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"; }

out="$work/out/nested"
line=$(cd "$work" && "$program" --snapshot out/nested) || fail "exit status $? for a writable folder"
[ "$line" = "Snapshots in $out" ] || fail "folder line: '$line'"
count=$(ls "$out"/*.png | wc -l)
[ "$count" = 34 ] || fail "$count files, 34 expected"
for f in "$out"/*.png; do
  name=$(basename "$f" .png)
  case "$name" in
    world-open|wide-calendar) want=1440x900 ;;
    desk-widget-open) want=340x470 ;;
    desk-widget|desk-widget-plain) want=340x300 ;;
    date-dropdown|date-dropdown-empty) want=520x420 ;;
    *) want=1264x652 ;;
  esac
  [ "$(size "$f")" = "$want" ] || fail "$name is $(size "$f"), $want expected"
done
[ "$(sums)" = "$before" ] || fail "the user's files changed"

# SHOTS: two panel shots (a blank before a name makes it name nothing) and the five others.
chosen="$work/chosen"
SHOTS="today,light-all, closed" "$program" --snapshot "$chosen" > /dev/null || fail "SHOTS run"
names=$(cd "$chosen" && ls | tr '\n' ' ')
[ "$names" = "date-dropdown-empty.png date-dropdown.png desk-widget-open.png desk-widget-plain.png desk-widget.png light-all.png today.png " ] \
  || fail "SHOTS rendered: $names"

# A folder under a regular file cannot be made (root ignores permissions, not this).
touch "$work/plain-file"
if line=$(SHOTS=today "$program" --snapshot "$work/plain-file/out" 2>/dev/null); then
  fail "exit status 0 for an unwritable folder"
fi
[ -z "$line" ] || fail "folder line printed after a failure: '$line'"
# A PNG that cannot be written (a folder stands in its place) fails the run too.
mkdir -p "$work/blocked/today.png"
if line=$(SHOTS=today "$program" --snapshot "$work/blocked" 2>/dev/null); then
  fail "exit status 0 when a file could not be written"
fi
[ -z "$line" ] || fail "folder line printed after a failed file: '$line'"
[ "$(sums)" = "$before" ] || fail "the user's files changed"
echo "snapshot mode: ok"
