#!/usr/bin/env python3
# Draws the Quelvane icon (256x256 RGBA) and writes it as quelvane.png and as
# quelvane.ico, an icon file holding that PNG. Standard library only.
import math
import os
import struct
import sys
import zlib

SIZE = 256
SAMPLES = 4  # per axis, for anti-aliased edges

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


def pixel(px, py):
    """Averages the colour and coverage of SAMPLES x SAMPLES points of one pixel."""
    red = green = blue = alpha = 0.0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = px + (sx + 0.5) / SAMPLES
            y = py + (sy + 0.5) / SAMPLES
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
            round(255 * alpha / (SAMPLES * SAMPLES)))


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def encode_png(rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)  # filter type 0 per row
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def encode_ico(png):
    # One directory entry; width and height 0 mean 256. The image is the PNG as is.
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(png), 6 + 16)
    return directory + entry + png


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            row.extend(pixel(px, py))
        rows.append(row)
    png = encode_png(rows)
    with open(os.path.join(out_dir, "quelvane.png"), "wb") as f:
        f.write(png)
    with open(os.path.join(out_dir, "quelvane.ico"), "wb") as f:
        f.write(encode_ico(png))


if __name__ == "__main__":
    main()
