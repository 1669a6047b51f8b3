#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora under fuzz/corpus/: small valid files of each
format the game or patterntool reads, a few broken ones, and the game's own smaller
pictures and sheets from data/ (with crops of the large pictures)."""
import os
import sqlite3
import struct
import zlib

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.join(here, "corpus")
data = os.path.join(here, "..", "data")


def put(kind, name, data):
    os.makedirs(os.path.join(root, kind), exist_ok=True)
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(os.path.join(root, kind, name), mode) as f:
        f.write(data)


def chunk(tag, data):
    return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)


def png(width, height, colour_type, depth, rows, plte=None, trns=None):
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0))
    if plte:
        out += chunk(b"PLTE", plte)
    if trns:
        out += chunk(b"tRNS", trns)
    raw = b"".join(b"\x00" + row for row in rows)
    return out + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def adam7(width, height, pixel_bytes, pixels):
    """Rows of the seven interlace passes, each pass's rows given as filter-type-0 rows."""
    passes = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2))
    rows = []
    for x0, y0, dx, dy in passes:
        for y in range(y0, height, dy):
            row = b"".join(pixels[(y * width + x) * pixel_bytes:(y * width + x + 1) * pixel_bytes]
                           for x in range(x0, width, dx))
            if row:
                rows.append(row)
    return rows


def interlaced_rgba(width, height, pixels):
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 1))
    raw = b"".join(b"\x00" + row for row in adam7(width, height, 4, pixels))
    return out + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def read_rgba(path):
    """Pixels of a non-interlaced 8-bit RGBA PNG, as the game's pictures are."""
    with open(path, "rb") as f:
        blob = f.read()
    at, idat = 8, b""
    while at < len(blob):
        length, tag = struct.unpack(">I4s", blob[at:at + 8])
        body = blob[at + 8:at + 8 + length]
        if tag == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour_type, interlace) == (8, 6, 0), path
        elif tag == b"IDAT":
            idat += body
        at += 12 + length
    raw, stride, rows = zlib.decompress(idat), width * 4, []
    prior = bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prior[i]
            c = prior[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prior = line
    return width, height, rows


def crop(path, x, y, width, height):
    _, _, rows = read_rgba(path)
    return png(width, height, 6, 8, [row[x * 4:(x + width) * 4] for row in rows[y:y + height]])


rgba = png(3, 2, 6, 8, [bytes([255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0])] * 2)
put("png", "rgba8.png", rgba)
put("png", "rgb8.png", png(2, 2, 2, 8, [bytes([1, 2, 3, 4, 5, 6])] * 2))
put("png", "grey8.png", png(2, 2, 0, 8, [bytes([0, 255])] * 2))
put("png", "greyalpha8.png", png(2, 1, 4, 8, [bytes([10, 20, 30, 40])]))
put("png", "rgba16.png", png(1, 1, 6, 16, [bytes([1, 2, 3, 4, 5, 6, 7, 8])]))
put("png", "palette4.png", png(4, 1, 3, 4, [bytes([0x01, 0x23])],
                               plte=bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9]), trns=bytes([255, 128])))
put("png", "interlaced.png", interlaced_rgba(5, 5, bytes(range(100))))
put("png", "truncated.png", rgba[:40])
put("png", "notpng.png", b"hello, not a picture\n")

# The game's own pictures: the small ones whole, pieces of the full-window ones.
for name in ("button", "dialog", "grid", "sprites-32x32"):
    with open(os.path.join(data, name + ".png"), "rb") as f:
        put("png", "game-" + name + ".png", f.read())
put("png", "game-title-crop.png", crop(os.path.join(data, "title.png"), 120, 120, 160, 60))
put("png", "game-background-crop.png", crop(os.path.join(data, "background.png"), 0, 300, 64, 64))

# The game's sheets, naming the picture the sheet target provides.
for name in ("sprites-32x32", "button", "dialog"):
    with open(os.path.join(data, name + ".txt")) as f:
        put("sheet", "game-" + name + ".txt", "data/sheet.png\n" + f.read().split("\n", 1)[1])

put("sheet", "basic.txt", "data/sheet.png\n0 0 1 1\n\n1 0 1 1\n1 1 1 1 extra words\n")
put("sheet", "onlypath.txt", "data/sheet.png\n")
put("sheet", "short.txt", "  data/sheet.png  \n\n\n5\n3 4\n")
put("sheet", "missingimage.txt", "data/none.png\n0 0 32 32\n")
put("sheet", "empty.txt", "")

put("state", "normal.txt", "highestScore = 1250\nplayerName = Rook\n")
put("state", "quirks.txt", "playerName : Rook Two highestScore = 7\nhighestScore = 99999999999\n")
put("state", "notnumber.txt", "highestScore = abc\nplayerName = x\n")
put("state", "truncated.txt", "highestScore = ")

put("settings", "all.txt", "zoom = 2\nfullScreen = 1\nmute = 1\nvolume = 3\nfullScreenFill = 0\nfreshDeal = 0\n"
    "tileKinds = 9\nscoreFeedback = 1\nkeepGame = 0\n")
put("settings", "layout.txt", "\n  zoom=2  \r\n\tfullScreen =\t1\n\nmute = 1")
put("settings", "bad.txt", "zoom 2\n= 2\nZoom = 2\nzoom = 5\nzoom = -\nzoom = 99999999999999999999\nzoom = 2\nzoom = 3\n")

for name, extra in (("good.db", ""), ("sixcolumns.db", ", extra int")):
    path = os.path.join(root, "gamedb", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.execute("create table patterns (id int primary key, tiles int, score int, position int, length int%s)" % extra)
    row = (0, 3, 25, 0, 4311810048) + ((1,) if extra else ())
    db.execute("insert into patterns values (%s)" % ",".join("?" * len(row)), row)
    db.execute("create table assets (id int primary key, name text)")
    db.execute("insert into assets values (0, 'data/grid.png')")
    db.commit()
    db.close()
with open(os.path.join(root, "gamedb", "good.db"), "rb") as f:
    put("gamedb", "truncated.db", f.read()[:1500])

put("patterns", "shapes.txt", "X....\nX....\nXXX..\n---\nXXX\n---\n---\n.X.\nXXX\n.X.\n---\n")
put("patterns", "sixlines.txt", "X\nX\nX\nX\nX\nX\n---\n")
put("patterns", "unterminated.txt", "XX\nX.X\n")
put("patterns", "long.txt", "X" * 300 + "\n---\n")
