#!/usr/bin/env python3
# Draws the Quelvane icon and writes it as quelvane.png (256x256 RGBA) and as quelvane.ico
# with the 16, 24, 32, 48 and 256 px images Windows picks from. Standard library only.
import math
import os
import struct
import sys
import zlib

SIZE = 256
SAMPLES = 4  # per axis and 256 px pixel, for anti-aliased edges
ICO_SIZES = [16, 24, 32, 48, 256]  # each drawn at its own size, not scaled from another

TOP_LEFT = (38, 52, 120)
BOTTOM_RIGHT = (24, 150, 160)
RING = (250, 246, 232)
GEM = (255, 196, 64)


def rounded_square(x, y):
    """True inside the icon's tile: a square with rounded corners."""
    margin, radius = 8.0, 44.0
    lo, hi = margin + radius, SIZE - margin - radius
    dx = max(lo - x, 0.0, x - hi)
    dy = max(lo - y, 0.0, y - hi)
    return dx * dx + dy * dy <= radius * radius


def letter_q(x, y):
    """True on the white letter: a ring with a slanted tail at the lower right."""
    cx, cy = 124.0, 118.0
    r = math.hypot(x - cx, y - cy)
    if 52.0 <= r <= 78.0:
        return True
    # Tail: a thick segment from inside the ring towards the lower right corner.
    ax, ay, bx, by = 150.0, 146.0, 204.0, 200.0
    t = ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)
    t = min(1.0, max(0.0, t))
    px, py = ax + t * (bx - ax), ay + t * (by - ay)
    return math.hypot(x - px, y - py) <= 13.0


def gem(x, y):
    """True on the small diamond in the ring's centre."""
    return abs(x - 124.0) + abs(y - 118.0) <= 22.0


def background(x, y):
    t = (x + y) / (2.0 * SIZE)
    return tuple(a + (b - a) * t for a, b in zip(TOP_LEFT, BOTTOM_RIGHT))


def pixel(px, py, size):
    """Averages the colour and coverage of sample points of one pixel of an image of size
    px, so that smaller images keep the same share of the drawing under each pixel."""
    scale = SIZE / size
    samples = SAMPLES * int(scale)
    red = green = blue = alpha = 0.0
    for sy in range(samples):
        for sx in range(samples):
            x = (px + (sx + 0.5) / samples) * scale
            y = (py + (sy + 0.5) / samples) * scale
            if not rounded_square(x, y):
                continue
            if letter_q(x, y):
                colour = RING
            elif gem(x, y):
                colour = GEM
            else:
                colour = background(x, y)
            red += colour[0]
            green += colour[1]
            blue += colour[2]
            alpha += 1.0
    if alpha == 0.0:
        return (0, 0, 0, 0)
    return (round(red / alpha), round(green / alpha), round(blue / alpha),
            round(255 * alpha / (samples * samples)))


def draw(size):
    """Rows of RGBA bytes, top row first."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            row.extend(pixel(px, py, size))
        rows.append(row)
    return rows


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def encode_png(rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)  # filter type 0 per row
    header = struct.pack(">IIBBBBB", len(rows), len(rows), 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def encode_dib(rows):
    """A 32-bit BGRA bitmap as icon files hold it: bottom row first, height doubled for the
    AND mask that follows, which marks the fully transparent pixels."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    mask = bytearray()
    mask_row_bytes = (size + 31) // 32 * 4
    for row in reversed(rows):
        bits = bytearray(mask_row_bytes)
        for x in range(size):
            r, g, b, a = row[4 * x:4 * x + 4]
            colour += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(colour) + bytes(mask)


def encode_ico(images):
    """images: (size, bytes) pairs. Width and height 0 in an entry mean 256; the 256 px
    image is stored as PNG, the smaller ones as bitmaps, as every Windows version reads."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, data in images:
        side = 0 if size == 256 else size
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return directory + entries + b"".join(data for _, data in images)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    png = encode_png(draw(SIZE))
    with open(os.path.join(out_dir, "quelvane.png"), "wb") as f:
        f.write(png)
    images = [(size, png if size == SIZE else encode_dib(draw(size))) for size in ICO_SIZES]
    with open(os.path.join(out_dir, "quelvane.ico"), "wb") as f:
        f.write(encode_ico(images))


if __name__ == "__main__":
    main()
