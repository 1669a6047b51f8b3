#!/usr/bin/env python3
"""Copies the game's data folder for the page (without its icons), each PNG with the same
pixels as the game's reader gives them (8-bit RGBA) but written for the site's brotli, which
sees the whole data file at once and packs raw rows better than deflate does:
- the image data stored instead of deflated;
- no alpha channel where it carries nothing: an opaque picture as RGB, a picture whose only
  transparent colour is one no opaque pixel has as RGB with that colour as its key (tRNS),
  one of at most 256 colours as a palette (with their alphas); each row keeps its filter.
Each copy is decoded again as the game's reader expands it (palette to RGB, the key or the
palette's alphas to alpha, opaque alpha added) and must give the file's own pixels.
    web_data.py DATA_DIR OUT_DIR
"""
import os
import shutil
import struct
import sys
import zlib

SIGNATURE = b'\x89PNG\r\n\x1a\n'
RGB, PALETTE, RGBA = 2, 3, 6


def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))


def chunks(data, name):
    if data[:8] != SIGNATURE:
        sys.exit(f'{name}: not a PNG')
    found, pos = {}, 8
    while pos + 12 <= len(data):
        length, = struct.unpack('>I', data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        pos += 12 + length
        found[kind] = found.get(kind, b'') + body
    return found


def predictor(kind, a, b, c):
    if kind == 0:
        return 0
    if kind == 1:
        return a
    if kind == 2:
        return b
    if kind == 3:
        return (a + b) >> 1
    pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def unfilter(data, height, stride, bpp):
    """The rows and each row's filter of a non-interlaced image's inflated data."""
    rows, kinds, prev = [], [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = data[start], bytearray(data[start + 1:start + 1 + stride])
        if kind > 4:
            sys.exit(f'unknown row filter {kind}')
        for i in range(stride):
            a = row[i - bpp] if i >= bpp else 0
            c = prev[i - bpp] if i >= bpp else 0
            row[i] = (row[i] + predictor(kind, a, prev[i], c)) & 255
        rows.append(row)
        kinds.append(kind)
        prev = row
    return rows, kinds


def refilter(rows, kinds, bpp):
    out, prev = bytearray(), bytearray(len(rows[0]))
    for row, kind in zip(rows, kinds):
        out.append(kind)
        for i in range(len(row)):
            a = row[i - bpp] if i >= bpp else 0
            c = prev[i - bpp] if i >= bpp else 0
            out.append((row[i] - predictor(kind, a, prev[i], c)) & 255)
        prev = row
    return bytes(out)


def header(found, name):
    width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', found[b'IHDR'])
    if depth != 8 or interlace or colour not in (RGB, PALETTE, RGBA):
        sys.exit(f'{name}: not a non-interlaced 8-bit RGBA, RGB or palette picture')
    return width, height, colour


def rgba_pixels(data, name):
    """Pixels as the game's reader expands them, one 4-byte value per pixel."""
    found = chunks(data, name)
    width, height, colour = header(found, name)
    bpp = {RGB: 3, PALETTE: 1, RGBA: 4}[colour]
    rows, _ = unfilter(zlib.decompress(found[b'IDAT']), height, width * bpp, bpp)
    if colour == RGBA:
        return [bytes(row[i:i + 4]) for row in rows for i in range(0, len(row), 4)]
    if colour == RGB:
        key = found.get(b'tRNS')
        key = bytes(key[1::2]) if key else None
        return [bytes(row[i:i + 3]) + (b'\0' if bytes(row[i:i + 3]) == key else b'\xff')
                for row in rows for i in range(0, len(row), 3)]
    plte, alphas = found[b'PLTE'], found.get(b'tRNS', b'')
    table = [plte[3 * i:3 * i + 3] + (alphas[i:i + 1] or b'\xff') for i in range(len(plte) // 3)]
    return [table[index] for row in rows for index in row]


def png(width, height, colour, extra, data):
    return (SIGNATURE + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, colour, 0, 0, 0))
            + extra + chunk(b'IDAT', zlib.compress(data, 0)) + chunk(b'IEND', b''))


def page_png(data, name):
    found = chunks(data, name)
    width, height, colour = header(found, name)
    if colour != RGBA:
        sys.exit(f'{name}: not 8-bit RGBA')
    rows, kinds = unfilter(zlib.decompress(found[b'IDAT']), height, width * 4, 4)
    pixels = [bytes(row[i:i + 4]) for row in rows for i in range(0, len(row), 4)]
    counts = {}
    for pixel in pixels:
        counts[pixel] = counts.get(pixel, 0) + 1
    transparent = {pixel[:3] for pixel in counts if pixel[3] == 0}
    partly = any(0 < pixel[3] < 255 for pixel in counts)
    opaque = {pixel[:3] for pixel in counts if pixel[3] == 255}
    if len(counts) <= 256:
        # The commonest colours first, where the small indices are.
        table = sorted(counts, key=lambda pixel: (-counts[pixel], pixel))
        index = {pixel: i for i, pixel in enumerate(table)}
        indices = [bytes(index[p] for p in pixels[y * width:(y + 1) * width]) for y in range(height)]
        alphas = bytes(pixel[3] for pixel in table).rstrip(b'\xff')
        extra = chunk(b'PLTE', b''.join(pixel[:3] for pixel in table))
        if alphas:
            extra += chunk(b'tRNS', alphas)
        out = png(width, height, PALETTE, extra, refilter(indices, kinds, 1))
    elif not partly and len(transparent) <= 1 and not transparent & opaque:
        extra = b''
        if transparent:
            extra = chunk(b'tRNS', b''.join(bytes([0, value]) for value in next(iter(transparent))))
        colours = [bytes(b for i in range(0, len(row), 4) for b in row[i:i + 3]) for row in rows]
        out = png(width, height, RGB, extra, refilter(colours, kinds, 3))
    else:
        out = png(width, height, RGBA, b'', zlib.decompress(found[b'IDAT']))
    if rgba_pixels(out, name) != pixels:
        sys.exit(f'{name}: the page\'s copy does not decode to the same pixels')
    return out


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
                data = page_png(file.read(), path)
            with open(os.path.join(target, name), 'wb') as file:
                file.write(data)
        else:
            shutil.copyfile(path, os.path.join(target, name))


main()
