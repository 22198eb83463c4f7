#!/usr/bin/env python3
"""Draws the send-message dialog's tick images (bitmap 262): four 13 x 13 cells in
a 52 x 13 strip, white (the transparent colour) around them: 0 unused, 1 an empty
box, 2 a partly ticked box, 3 a ticked box. With a second argument it also draws
the picture panel of the big-screen layout (bitmap 425, 180 x 180): a compass rose
over a blue ground. Standard library only."""
import struct
import sys

W, H, CELL = 52, 13, 13
WHITE, BORDER, FACE, GREY, TICK = (255, 255, 255), (28, 81, 128), (252, 252, 252), (150, 170, 190), (33, 120, 52)


def cell(kind):
    px = [[WHITE] * CELL for _ in range(CELL)]
    if kind == 0:
        return px
    for y in range(1, 12):
        for x in range(1, 12):
            edge = x in (1, 11) or y in (1, 11)
            px[y][x] = BORDER if edge else FACE
    if kind == 2:
        for y in range(4, 9):
            for x in range(4, 9):
                px[y][x] = GREY
    if kind == 3:
        for x, y in [(3, 6), (4, 7), (5, 8), (6, 7), (7, 6), (8, 5), (9, 4)]:
            for dy in (0, 1):
                px[y + dy][x] = TICK
    return px


def write_bmp(path, w, h, pixel):
    row_bytes = (w * 3 + 3) // 4 * 4
    data = bytearray()
    for y in range(h - 1, -1, -1):  # bottom-up
        row = bytearray()
        for x in range(w):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (row_bytes - len(row))
        data += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def compass(path, size=180):
    import math
    c = (size - 1) / 2.0

    def inside(px, py, tri):
        (ax, ay), (bx, by), (qx, qy) = tri
        d1 = (px - bx) * (ay - by) - (ax - bx) * (py - by)
        d2 = (px - qx) * (by - qy) - (bx - qx) * (py - qy)
        d3 = (px - ax) * (qy - ay) - (qx - ax) * (py - ay)
        return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))

    points = []
    for k in range(8):
        a = k * math.pi / 4
        long_arm = k % 2 == 0
        r = c * (0.78 if long_arm else 0.46)
        tip = (c + r * math.sin(a), c - r * math.cos(a))
        side = c * (0.11 if long_arm else 0.08)
        left = (c + side * math.sin(a - math.pi / 2), c - side * math.cos(a - math.pi / 2))
        right = (c + side * math.sin(a + math.pi / 2), c - side * math.cos(a + math.pi / 2))
        dark = (160, 32, 40) if k == 0 else (28, 60, 110) if long_arm else (90, 120, 160)
        points.append(((tip, left, (c, c)), dark))
        points.append(((tip, right, (c, c)), tuple(min(255, v + 70) for v in dark)))

    def pixel(x, y):
        d = math.hypot(x - c, y - c)
        shade = int(40 * d / c)
        color = (232 - shade, 240 - shade, 250 - shade // 2)
        if abs(d - c * 0.86) < 1.2 or abs(d - c * 0.62) < 0.8:
            color = (60, 90, 140)
        for tri, col in points:
            if inside(x + 0.5, y + 0.5, tri):
                color = col
        return color

    write_bmp(path, size, size, pixel)


def main(path):
    cells = [cell(k) for k in range(4)]
    write_bmp(path, W, H, lambda x, y: cells[x // CELL][y][x % CELL])


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "res/262.bmp")
    if len(sys.argv) > 2:
        compass(sys.argv[2])
