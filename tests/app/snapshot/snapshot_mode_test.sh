#!/bin/bash
# The snapshot mode of the program: all 34 files at their sizes with drawn content and the
# folder line, SHOTS choosing panel shots, the user's files untouched, and a failure for an
# unwritable folder or an empty path. Run on an X server (Xvfb): the shots are drawn with
# OpenGL (Mesa's software rasteriser), and without a display with the software renderer; the
# run says which.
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
line=$(cd "$work" && "$program" --snapshot out/nested 2> "$work/errors") \
  || fail "exit status $? for a writable folder"
[ "$line" = "Snapshots in $out" ] || fail "folder line: '$line'"
# The views print no QML warning or error while they are staged and drawn.
if grep -E 'qml: |\.qml:[0-9]+|TypeError|ReferenceError' "$work/errors"; then
  fail "QML warnings while rendering"
fi
grep -q '^snapshot: rendered with OpenGL (' "$work/errors" \
  || fail "not drawn with OpenGL on an X server: $(cat "$work/errors")"
# Without a display there is no OpenGL: the software renderer draws, and the run says so.
SHOTS=today DISPLAY= "$program" --snapshot "$work/plain" > /dev/null 2> "$work/plain.err" \
  || fail "exit status $? without a display"
grep -q '^snapshot: rendered with the software renderer' "$work/plain.err" \
  || fail "the software renderer not named without a display: $(cat "$work/plain.err")"
[ -f "$work/plain/today.png" ] || fail "no shot without a display"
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
# Right sizes alone pass blank pictures: each shot holds drawn content, a few scenes their item.
python3 "$(dirname "${BASH_SOURCE[0]}")/drawn.py" "$out" || fail "shots without their content"
[ "$(sums)" = "$before" ] || { diff <(echo "$before") <(sums); fail "the user's files changed"; }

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
[ "$(sums)" = "$before" ] || { diff <(echo "$before") <(sums); fail "the user's files changed"; }
# An empty path names no folder: refused, and nothing is written into the current folder.
mkdir "$work/here"
if line=$(cd "$work/here" && SHOTS=today "$program" --snapshot "" 2>/dev/null); then
  fail "exit status 0 for an empty folder path"
fi
[ -z "$line" ] || fail "folder line printed for an empty path: '$line'"
[ -z "$(ls -A "$work/here")" ] || fail "an empty path wrote into the current folder: $(ls "$work/here")"
echo "snapshot mode: ok"
