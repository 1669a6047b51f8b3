#!/usr/bin/env python3
"""Copies the game's data folder for the page (without its icons), each PNG with the same
rows, filters and therefore pixels, but its image data stored instead of deflated: the site's
brotli, which sees the whole data file at once, packs raw rows about a fifth smaller than
deflate does, so the pictures cost less over the wire while the game reads PNGs as anywhere.
    web_data.py DATA_DIR OUT_DIR
"""
import os
import shutil
import struct
import sys
import zlib


def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))


def stored_png(data, name):
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        sys.exit(f'{name}: not a PNG')
    out, idat, pos = [data[:8]], b'', 8
    while pos + 12 <= len(data):
        length, = struct.unpack('>I', data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IDAT':
            idat += body
            continue
        if kind == b'IEND':
            out.append(chunk(b'IDAT', zlib.compress(zlib.decompress(idat), 0)))
        out.append(chunk(kind, body))
    return b''.join(out)


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: web_data.py DATA_DIR OUT_DIR')
    source, target = sys.argv[1:]
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(target)
    for name in sorted(os.listdir(source)):
        path = os.path.join(source, name)
        if not os.path.isfile(path):
            continue
        if name.endswith('.png'):
            with open(path, 'rb') as file:
                data = stored_png(file.read(), path)
            with open(os.path.join(target, name), 'wb') as file:
                file.write(data)
        else:
            shutil.copyfile(path, os.path.join(target, name))


main()
