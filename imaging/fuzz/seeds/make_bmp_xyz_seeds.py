#!/usr/bin/env python3
"""Writes the small BMP and XYZ seed files of the fuzz targets into seeds/bmp and seeds/xyz.

Every file is built here field by field, one per header kind, bit count and packing the
readers know, so that the fuzzer starts from each branch of the decoders.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def bmp(width, height, bits, pixels, palette=(), header=40, compression=0, masks=(),
        top_down=False, ppm=2835):
    entry = 3 if header == 12 else 4
    pal = b"".join(bytes(c) + (b"" if entry == 3 else b"\0") for c in palette)
    if header == 12:
        info = struct.pack("<IHHHH", 12, width, height, 1, bits)
    else:
        h = -height if top_down else height
        info = struct.pack("<IiiHHIIiiII", header, width, h, 1, bits, compression, len(pixels),
                           ppm, ppm, len(palette), 0)[:header].ljust(header, b"\0")
        if header >= 52 and masks:
            info = info[:40] + struct.pack("<III", *masks) + info[52:]
    extra = struct.pack("<III", *masks) if masks and header < 52 else b""
    offset = 14 + len(info) + len(extra) + len(pal)
    size = offset + len(pixels)
    return b"BM" + struct.pack("<IHHI", size, 0, 0, offset) + info + extra + pal + pixels


def grey_palette(n):
    return [(i * 255 // (n - 1),) * 3 for i in range(n)]


def colour_palette(n):
    return [(i * 37 % 256, i * 91 % 256, 255 - i) for i in range(n)]


def rows(width, height, bits, value):
    stride = (width * bits + 31) // 32 * 4
    return b"".join(bytes(value(x, y) % 256 for x in range(stride)) for y in range(height))


BMP = {
    "pal1.bmp": bmp(9, 3, 1, rows(9, 3, 1, lambda x, y: 0xA5 ^ y), [(0, 0, 0), (255, 255, 255)]),
    "pal1wb.bmp": bmp(9, 2, 1, rows(9, 2, 1, lambda x, y: 0x3C), [(255, 255, 255), (0, 0, 0)]),
    "pal4.bmp": bmp(5, 2, 4, rows(5, 2, 4, lambda x, y: x * 17 + y), colour_palette(16)),
    "pal4rle.bmp": bmp(6, 3, 4, bytes([3, 0x12, 0, 3, 0x45, 0x60, 0, 0, 0, 2, 1, 1, 2, 0x77,
                                       0, 0, 6, 0xAB, 0, 1]),
                       colour_palette(12), compression=2),
    "pal8.bmp": bmp(5, 3, 8, rows(5, 3, 8, lambda x, y: x + 5 * y), grey_palette(16)),
    "pal8rle.bmp": bmp(5, 4, 8, bytes([2, 7, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 1, 1, 9,
                                       0, 0, 5, 4, 0, 1]),
                       colour_palette(10), compression=1),
    "pal8os2.bmp": bmp(3, 2, 8, rows(3, 2, 8, lambda x, y: x + y), colour_palette(256),
                       header=12),
    "pal8os2v2-16.bmp": bmp(3, 2, 8, rows(3, 2, 8, lambda x, y: 3 - x), colour_palette(4),
                            header=16),
    "pal8os2v2.bmp": bmp(4, 2, 8, rows(4, 2, 8, lambda x, y: x), colour_palette(4), header=64),
    "rgb16-565.bmp": bmp(3, 2, 16, rows(3, 2, 16, lambda x, y: x * 29 + y * 7), header=40,
                         compression=3, masks=(0xF800, 0x07E0, 0x001F)),
    "rgb16.bmp": bmp(3, 2, 16, rows(3, 2, 16, lambda x, y: x * 13 + y)),
    "rgb24topdown.bmp": bmp(3, 2, 24, rows(3, 2, 24, lambda x, y: x * 21 + y), top_down=True),
    "rgb32v5.bmp": bmp(2, 2, 32, rows(2, 2, 32, lambda x, y: x * 60 + y), header=124,
                       compression=3, masks=(0x0000FF00, 0x00FF0000, 0xFF000000)),
    "rgb32.bmp": bmp(2, 2, 32, rows(2, 2, 32, lambda x, y: x * 50 + y)),
}


def xyz(width, height, palette, index):
    raw = bytes(c for rgb in palette for c in rgb)
    raw += bytes(index(x, y) % 256 for y in range(height) for x in range(width))
    return b"XYZ1" + struct.pack("<HH", width, height) + zlib.compress(raw, 9)


XYZ = {
    "tiny.xyz": xyz(2, 2, colour_palette(256), lambda x, y: x + 2 * y),
    "grey.xyz": xyz(16, 4, grey_palette(256), lambda x, y: x * 16 + y),
    "stripes.xyz": xyz(20, 6, colour_palette(256), lambda x, y: (x // 3) % 4),
}

for folder, files in (("bmp", BMP), ("xyz", XYZ)):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(HERE, folder, name), "wb") as f:
            f.write(data)
