"""Pictures for the end-to-end test: xwd screenshots and PNG files in and out.

Everything is held as 8-bit RGB (screenshots have no alpha) or RGBA (the game's PNGs),
one bytes object per picture, rows top to bottom. Python's standard library only.
"""
import struct
import zlib


class Picture:
    def __init__(self, width, height, channels, data):
        self.width = width
        self.height = height
        self.channels = channels
        self.data = bytes(data)

    def pixel(self, x, y):
        i = (y * self.width + x) * self.channels
        return tuple(self.data[i:i + self.channels])

    def crop(self, x, y, width, height):
        c = self.channels
        rows = [self.data[((y + r) * self.width + x) * c:((y + r) * self.width + x + width) * c]
                for r in range(height)]
        return Picture(width, height, c, b"".join(rows))

    def rgb(self):
        if self.channels == 3:
            return self
        out = bytearray(self.width * self.height * 3)
        for k in range(3):
            out[k::3] = self.data[k::4]
        return Picture(self.width, self.height, 3, out)

    def __eq__(self, other):
        return (self.width, self.height, self.channels, self.data) == \
            (other.width, other.height, other.channels, other.data)


def read_xwd(blob):
    """An xwd dump of a 24- or 32-bit TrueColor window (what Xvfb -screen WxHx24 gives)."""
    header = struct.unpack(">25I", blob[:100])
    header_size, _, pixmap_format, _, width, height = header[:6]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    masks, ncolors = header[14:17], header[19]
    # Wine's windows come in packed 24-bit pixels.
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise ValueError("xwd: expected a 24- or 32-bit ZPixmap, got format %d, %d bits per pixel"
                         % (pixmap_format, bits_per_pixel))
    size = bits_per_pixel // 8
    start = header_size + 12 * ncolors
    pixels = blob[start:start + bytes_per_line * height]
    if bytes_per_line != width * size:
        pixels = b"".join(pixels[r * bytes_per_line:r * bytes_per_line + width * size] for r in range(height))
    out = bytearray(width * height * 3)
    for k, mask in enumerate(masks):
        shift = (mask & -mask).bit_length() - 1
        if mask >> shift != 0xFF or shift % 8:
            raise ValueError("xwd: colour mask %#x is not a whole byte" % mask)
        byte = shift // 8 if byte_order == 0 else size - 1 - shift // 8
        out[k::3] = pixels[byte::size]
    return Picture(width, height, 3, out)


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    """An 8-bit RGBA, non-interlaced PNG: the only kind the game's data holds."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s: not a PNG file" % path)
    pos, idat = 8, []
    while pos < len(blob):
        length, kind = struct.unpack(">I4s", blob[pos:pos + 8])
        body = blob[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if (depth, colour, interlace) != (8, 6, 0):
                raise ValueError("%s: not an 8-bit RGBA non-interlaced PNG" % path)
        elif kind == b"IDAT":
            idat.append(body)
        pos += 12 + length
    raw = zlib.decompress(b"".join(idat))
    stride, bpp = width * 4, 4
    out = bytearray(stride * height)
    prev = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(bpp, stride):
                row[i] = (row[i] + row[i - bpp]) & 0xFF
        elif kind == 2:
            row = bytearray((a + b) & 0xFF for a, b in zip(row, prev))
        elif kind == 3:
            for i in range(stride):
                left = row[i - bpp] if i >= bpp else 0
                row[i] = (row[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left = row[i - bpp] if i >= bpp else 0
                upleft = prev[i - bpp] if i >= bpp else 0
                row[i] = (row[i] + _paeth(left, prev[i], upleft)) & 0xFF
        out[y * stride:(y + 1) * stride] = row
        prev = row
    return Picture(width, height, 4, out)


def write_png(path, picture):
    """Writes an RGB picture as a PNG (no filtering: small pictures, written rarely)."""
    picture = picture.rgb()
    stride = picture.width * 3
    raw = b"".join(b"\x00" + picture.data[y * stride:(y + 1) * stride] for y in range(picture.height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    ihdr = struct.pack(">IIBBBBB", picture.width, picture.height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9))
                + chunk(b"IEND", b""))
