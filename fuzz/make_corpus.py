#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora under fuzz/corpus/: small valid files of each
format the game or patterntool reads, and a few broken ones."""
import os
import sqlite3
import struct
import zlib

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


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


rgba = png(3, 2, 6, 8, [bytes([255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0])] * 2)
put("png", "rgba8.png", rgba)
put("png", "rgb8.png", png(2, 2, 2, 8, [bytes([1, 2, 3, 4, 5, 6])] * 2))
put("png", "grey8.png", png(2, 2, 0, 8, [bytes([0, 255])] * 2))
put("png", "greyalpha8.png", png(2, 1, 4, 8, [bytes([10, 20, 30, 40])]))
put("png", "rgba16.png", png(1, 1, 6, 16, [bytes([1, 2, 3, 4, 5, 6, 7, 8])]))
put("png", "palette4.png", png(4, 1, 3, 4, [bytes([0x01, 0x23])],
                               plte=bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9]), trns=bytes([255, 128])))
put("png", "truncated.png", rgba[:40])
put("png", "notpng.png", b"hello, not a picture\n")

put("sheet", "basic.txt", "data/sheet.png\n0 0 1 1\n\n1 0 1 1\n1 1 1 1 extra words\n")
put("sheet", "onlypath.txt", "data/sheet.png\n")
put("sheet", "short.txt", "  data/sheet.png  \n\n\n5\n3 4\n")
put("sheet", "missingimage.txt", "data/none.png\n0 0 32 32\n")
put("sheet", "empty.txt", "")

put("state", "normal.txt", "highestScore = 1250\nplayerName = Rook\n")
put("state", "quirks.txt", "playerName : Rook Two highestScore = 7\nhighestScore = 99999999999\n")
put("state", "notnumber.txt", "highestScore = abc\nplayerName = x\n")
put("state", "truncated.txt", "highestScore = ")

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
