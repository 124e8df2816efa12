#!/usr/bin/env python3
"""Draws content/images/cover.png, the picture of the full-screen cover that
hides a level while it is rebuilt: a night-blue backdrop with a road running
up to a chequered finish line and stars of the game's colours. Pure Python,
no libraries: run it again after changing the numbers below."""
import math
import os
import struct
import zlib

W, H = 270, 480
TOP, BOTTOM = (0x1B, 0x1F, 0x3B), (0x3A, 0x2A, 0x6E)
ROAD, EDGE, DASH = (0x2C, 0x33, 0x5E), (0x5E, 0xE6, 0xFF), (0xFF, 0xD2, 0x3F)
STARS = [(0xFF, 0x4F, 0x8B), (0xFF, 0xD2, 0x3F), (0x5E, 0xE6, 0xFF), (0x3D, 0xDC, 0x84)]
HORIZON = 150          # where the road meets the sky
FLAG_Y = (205, 232)    # the finish line's band on the road


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def road_half_width(y):
    # Perspective: 6 px wide at the horizon, 150 px at the bottom edge.
    t = (y - HORIZON) / (H - HORIZON)
    return 3 + t * 147


def pixel(x, y):
    c = mix(TOP, BOTTOM, y / (H - 1))
    if y > HORIZON:
        half = road_half_width(y)
        dx = abs(x - W / 2)
        if dx <= half:
            c = ROAD
            if dx > half - max(1.5, half * 0.06):
                c = EDGE
            elif FLAG_Y[0] <= y < FLAG_Y[1]:
                cells = 8
                u = int((x - (W / 2 - half)) / (2 * half) * cells)
                v = int((y - FLAG_Y[0]) / ((FLAG_Y[1] - FLAG_Y[0]) / 2))
                c = (0xF4, 0xF4, 0xF8) if (u + v) % 2 == 0 else (0x15, 0x18, 0x2E)
            elif dx < max(0.8, half * 0.03) and int((y - HORIZON) ** 0.8) % 10 < 5 and y > FLAG_Y[1]:
                c = DASH
    else:
        # A few stars over the horizon, fixed places, soft round dots.
        for i in range(26):
            sx = (i * 97 + 31) % W
            sy = (i * 53 + 17) % (HORIZON - 20) + 8
            r = 1.2 + (i % 3) * 0.7
            d = math.hypot(x - sx, y - sy)
            if d < r + 1:
                c = mix(c, STARS[i % len(STARS)], max(0.0, min(1.0, r + 1 - d)))
    return c


def write_png(path, rows):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "content", "images", "cover.png")
    write_png(out, [[pixel(x, y) for x in range(W)] for y in range(H)])
    print("wrote", os.path.normpath(out))
