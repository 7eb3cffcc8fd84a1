"""Checks that the snapshot PNGs hold drawn content, not a blank picture of the right size.

Usage: drawn.py FOLDER. Every shot must hold more than a handful of distinct colours, and a
few scenes the item that must be there. Prints each failure and exits 1 after any.
Reads the PNGs Qt writes (8-bit RGB or RGBA, not interlaced) with the standard library only.
"""
import struct
import sys
import zlib
from pathlib import Path


def decode(path):
    """Width, height, bytes per pixel and the unfiltered rows of a PNG."""
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if depth != 8 or ctype not in (2, 6) or interlace:
        raise ValueError(f"unexpected PNG form: depth {depth}, colour type {ctype}")
    bpp = 3 if ctype == 2 else 4
    raw, stride = zlib.decompress(idat), width * bpp
    prev, rows, i = bytearray(stride), [], 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        if kind == 2:
            line = bytearray((x + y) & 255 for x, y in zip(line, prev))
        elif kind:
            for x in range(stride):
                a = line[x - bpp] if x >= bpp else 0
                b = prev[x]
                if kind == 1:
                    line[x] = (line[x] + a) & 255
                elif kind == 3:
                    line[x] = (line[x] + (a + b) // 2) & 255
                else:
                    c = prev[x - bpp] if x >= bpp else 0
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    near = a if pa <= pb and pa <= pc else b if pb <= pc else c
                    line[x] = (line[x] + near) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, bpp, rows


def colours(shot, x0=0, y0=0, x1=None, y1=None):
    """The distinct colours in a rectangle of the shot (the whole picture by default)."""
    width, height, bpp, rows = shot
    x1, y1 = x1 or width, y1 or height
    found = set()
    for row in rows[y0:y1]:
        found.update(row[x:x + bpp] for x in range(x0 * bpp, x1 * bpp, bpp))
    return len(found)


# A few scenes and the item each must show: (what, rectangle, fewest colours, most colours).
ITEMS = {
    # Closed: the notch-sized shape at the top centre, and nothing of the panel below it.
    "closed": [("the notch at the top centre", (540, 0, 724, 37), 2, None),
               ("no panel under the notch", (0, 40, 1264, 652), 1, 1)],
    # The undo toast at the foot of the list (the list's rows alone there draw ~300 colours).
    "undo": [("the undo toast", (488, 562, 776, 618), 700, None)],
    # The selection bar in the same place.
    "select": [("the selection bar", (488, 562, 776, 618), 700, None)],
    # The open desk card: its subtasks below the closed card's height.
    "desk-widget-open": [("the open card's lower part", (0, 300, 340, 470), 100, None)],
}


def main(folder):
    failures = []
    for path in sorted(Path(folder).glob("*.png")):
        name = path.stem
        shot = decode(path)
        # A blank shot has one colour; the closed panel draws only its notch.
        if name != "closed" and (n := colours(shot)) <= 100:
            failures.append(f"{name}: {n} colours, nothing drawn")
        for what, rect, least, most in ITEMS.get(name, []):
            n = colours(shot, *rect)
            if n < least or (most is not None and n > most):
                failures.append(f"{name}: {what}: {n} colours in {rect}")
        # The date dropdowns leave the stage outside the dropdown and its margin transparent.
        if name.startswith("date-dropdown"):
            corner = shot[3][0][:shot[2]]
            if shot[2] != 4 or corner[3] != 0:
                failures.append(f"{name}: the corner outside the dropdown is not transparent")
    for f in failures:
        print(f"FAIL: {f}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
