#!/usr/bin/env python3
"""Draws the send-message dialog's tick images (bitmap 262): four 13 x 13 cells in
a 52 x 13 strip, white (the transparent colour) around them: 0 unused, 1 an empty
box, 2 a partly ticked box, 3 a ticked box. Standard library only."""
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


def main(path):
    cells = [cell(k) for k in range(4)]
    row_bytes = (W * 3 + 3) // 4 * 4
    data = bytearray()
    for y in range(H - 1, -1, -1):  # bottom-up
        row = bytearray()
        for x in range(W):
            r, g, b = cells[x // CELL][y][x % CELL]
            row += bytes((b, g, r))
        row += b"\0" * (row_bytes - len(row))
        data += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "res/262.bmp")
