"""Packs PNG pictures into one Windows icon file, each stored as PNG (as Windows reads
icons since Vista):  make_ico.py OUT.ico IN.png...  Sizes come from the pictures' headers;
pictures larger than Windows draws an icon are left out."""
import struct
import sys


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise SystemExit("not a PNG picture")
    return struct.unpack(">II", data[16:24])


def main():
    out, pictures = sys.argv[1], [open(p, "rb").read() for p in sys.argv[2:]]
    # Windows draws icons of 256 x 256 pixels at most.
    pictures = sorted((d for d in pictures if max(png_size(d)) <= 256), key=lambda d: png_size(d)[0])
    if not pictures:
        raise SystemExit("no picture of at most 256 x 256 pixels")
    header = struct.pack("<HHH", 0, 1, len(pictures))
    offset = len(header) + 16 * len(pictures)
    entries, images = b"", b""
    for data in pictures:
        width, height = png_size(data)
        # 0 stands for 256.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset + len(images))
        images += data
    with open(out, "wb") as f:
        f.write(header + entries + images)


if __name__ == "__main__":
    main()
