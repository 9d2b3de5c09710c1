#!/usr/bin/env python3
"""Draws the program icon and writes vorlink.ico (PNG images of 16 to 256 pixels).

    python3 resources/make_icon.py resources/vorlink.ico
"""
import math
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 256)


def inside_v(x, y):
    """A white V in the unit square, made of two thick strokes."""
    def near_segment(ax, ay, bx, by, width):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx, ay + t * dy
        return math.hypot(x - px, y - py) <= width
    return near_segment(0.30, 0.30, 0.50, 0.72, 0.075) or near_segment(0.70, 0.30, 0.50, 0.72, 0.075)


def sample(x, y):
    """RGBA of one point of the unit square (0..1 each)."""
    r = math.hypot(x - 0.5, y - 0.5)
    if r > 0.48:
        return (0, 0, 0, 0)
    if r > 0.43:
        return (232, 184, 72, 255)  # gold ring
    if inside_v(x, y):
        return (255, 255, 255, 255)
    shade = 1.0 - 0.6 * (y - 0.07) / 0.86
    return (int(24 + 30 * shade), int(70 + 70 * shade), int(150 + 80 * shade), 255)


def render(size, grid=4):
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(grid):
                for sx in range(grid):
                    c = sample((px + (sx + 0.5) / grid) / size, (py + (sy + 0.5) / grid) / size)
                    a = c[3]
                    acc[0] += c[0] * a
                    acc[1] += c[1] * a
                    acc[2] += c[2] * a
                    acc[3] += a
            alpha = acc[3] / (grid * grid)
            if acc[3]:
                row += bytes((acc[0] // acc[3], acc[1] // acc[3], acc[2] // acc[3], int(round(alpha))))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + row for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def ico(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    table, data = b"", b""
    for size, image in images:
        dim = 0 if size >= 256 else size
        table += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return out + table + data


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else "vorlink.ico"
    images = [(size, png(size, render(size))) for size in SIZES]
    with open(target, "wb") as f:
        f.write(ico(images))


if __name__ == "__main__":
    main()
