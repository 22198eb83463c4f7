#!/usr/bin/env python3
"""Draws the programs' icons for the desktop (hicolor theme): each as a scalable
SVG and as PNG pictures of the theme's sizes, from one description of its shapes.

  <folder>/scalable/<name>.svg
  <folder>/<size>/<name>.png      size 16, 24, 32, 48, 64, 128, 256

Usage: make-app-icons.py <folder>. Standard library only; our own drawing. The
pictures are kept in the sources (resources/icons); run again after a change."""
import math
import os
import struct
import sys
import zlib
import importlib.util

# The point tests of the vehicle icons' drawing (resources/orvek/make-icons.py).
_spec = importlib.util.spec_from_file_location(
    "make_icons", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "orvek", "make-icons.py"))
_vehicle_icons = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_vehicle_icons)
inside = _vehicle_icons.inside

SIZES = [16, 24, 32, 48, 64, 128, 256]
SUB = 4  # samples per pixel along each axis


def hexcolour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


# Shapes on a 256 x 256 canvas: ("rect", x, y, w, h, radius, colour[, opacity]),
# ("poly", [(x, y)...], colour[, opacity]), ("circle", cx, cy, r, colour),
# ("ring", cx, cy, r, width, colour), ("line", [(x, y)...], width, colour[, closed]).
BACK = ("rect", 8, 8, 240, 240, 40)
ICONS = {
    # Orvek: the dispatcher's map with a vehicle's track and pin.
    "orvek": [
        BACK + ("#1d5fa8",),
        ("poly", [(40, 72), (96, 52), (160, 72), (216, 52), (216, 196), (160, 216), (96, 196), (40, 216)], "#e8f0f8"),
        ("poly", [(96, 52), (160, 72), (160, 216), (96, 196)], "#c6d8ec"),
        ("line", [(56, 176), (104, 140), (144, 156), (196, 112)], 10, "#2e9e4f"),
        ("circle", 176, 92, 34, "#d9342b"),
        ("poly", [(146, 106), (206, 106), (176, 158)], "#d9342b"),
        ("circle", 176, 92, 13, "#ffffff"),
    ],
    # Pandrel: an area drawn on the map, its vertices marked.
    "pandrel": [
        BACK + ("#2f7d3a",),
        ("poly", [(56, 88), (128, 48), (204, 96), (188, 192), (92, 208)], "#ffffff", 0.35),
        ("line", [(56, 88), (128, 48), (204, 96), (188, 192), (92, 208)], 10, "#ffffff", True),
    ] + [("rect", x - 12, y - 12, 24, 24, 3, "#ffd23f") for x, y in [(56, 88), (128, 48), (204, 96), (188, 192), (92, 208)]],
    # Quillon: the update coming down to the installed programs.
    "quillon": [
        BACK + ("#d46b12",),
        ("ring", 128, 116, 76, 16, "#ffffff"),
        ("rect", 114, 60, 28, 72, 0, "#ffffff"),
        ("poly", [(84, 124), (172, 124), (128, 176)], "#ffffff"),
        ("rect", 56, 204, 144, 20, 8, "#ffe2c4"),
    ],
    # Corvath: the day's history archives put away in a box.
    "corvath": [
        BACK + ("#5a3d8c",),
        ("rect", 48, 120, 160, 96, 10, "#efe7fa"),
        ("rect", 40, 100, 176, 32, 8, "#cbb8ea"),
        ("rect", 104, 144, 48, 14, 7, "#5a3d8c"),
        ("rect", 116, 36, 24, 44, 0, "#ffd23f"),
        ("poly", [(96, 76), (160, 76), (128, 108)], "#ffd23f"),
    ],
}


def segment_poly(a, b, width):
    (x1, y1), (x2, y2) = a, b
    length = math.hypot(x2 - x1, y2 - y1) or 1
    nx, ny = -(y2 - y1) / length * width / 2, (x2 - x1) / length * width / 2
    return [(x1 + nx, y1 + ny), (x2 + nx, y2 + ny), (x2 - nx, y2 - ny), (x1 - nx, y1 - ny)]


def inside_rect(shape, x, y):
    _, rx, ry, w, h, r = shape[:6]
    return inside(("rect", rx, ry, rx + w, ry + h, r), x, y)


def coverage_tests(shape):
    """(test(x, y), bounding box, colour, opacity) pieces of a shape."""
    kind = shape[0]
    if kind == "rect":
        _, x, y, w, h, r, colour = shape[:7]
        return [(lambda px, py, s=shape: inside_rect(s, px, py), (x, y, x + w, y + h), colour, shape[7] if len(shape) > 7 else 1)]
    if kind == "poly":
        pts, colour = shape[1], shape[2]
        box = (min(p[0] for p in pts), min(p[1] for p in pts), max(p[0] for p in pts), max(p[1] for p in pts))
        return [(lambda px, py, p=pts: inside(("poly", p), px, py), box, colour, shape[3] if len(shape) > 3 else 1)]
    if kind == "circle":
        _, cx, cy, r, colour = shape
        return [(lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= r * r, (cx - r, cy - r, cx + r, cy + r), colour, 1)]
    if kind == "ring":
        _, cx, cy, r, w, colour = shape
        lo, hi = (r - w / 2) ** 2, (r + w / 2) ** 2
        return [(lambda px, py: lo <= (px - cx) ** 2 + (py - cy) ** 2 <= hi,
                 (cx - r - w, cy - r - w, cx + r + w, cy + r + w), colour, 1)]
    if kind == "line":
        pts, width, colour = shape[1], shape[2], shape[3]
        closed = len(shape) > 4 and shape[4]
        pieces = [] 
        ends = pts + [pts[0]] if closed else pts
        for a, b in zip(ends, ends[1:]):
            pieces += coverage_tests(("poly", segment_poly(a, b, width), colour))
        for x, y in pts:  # round joins and caps
            pieces += coverage_tests(("circle", x, y, width / 2, colour))
        return pieces
    raise ValueError(kind)


def render(shapes, size):
    scale = 256 / size
    pixels = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]
    for shape in shapes:
        # A shape's pieces are one paint: a sample inside any of them is covered once.
        pieces = coverage_tests(shape)
        colour = hexcolour(pieces[0][2])
        opacity = pieces[0][3]
        x0 = max(0, int(min(p[1][0] for p in pieces) / scale) - 1)
        y0 = max(0, int(min(p[1][1] for p in pieces) / scale) - 1)
        x1 = min(size, int(max(p[1][2] for p in pieces) / scale) + 2)
        y1 = min(size, int(max(p[1][3] for p in pieces) / scale) + 2)
        for py in range(y0, y1):
            for px in range(x0, x1):
                hits = 0
                for sy in range(SUB):
                    for sx in range(SUB):
                        x = (px + (sx + 0.5) / SUB) * scale
                        y = (py + (sy + 0.5) / SUB) * scale
                        if any(test(x, y) for test, _, _, _ in pieces):
                            hits += 1
                if not hits:
                    continue
                a = hits / (SUB * SUB) * opacity
                r, g, b, da = pixels[py][px]
                out = a + da * (1 - a)
                mix = lambda c, d: (c * a + d * da * (1 - a)) / out
                pixels[py][px] = (mix(colour[0], r), mix(colour[1], g), mix(colour[2], b), out)
    return pixels


def write_png(path, pixels):
    size = len(pixels)
    raw = b"".join(b"\0" + bytes(v for r, g, b, a in row for v in (round(r), round(g), round(b), round(a * 255)))
                   for row in pixels)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def svg(name, shapes):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">']
    points = lambda pts: " ".join("%g,%g" % p for p in pts)
    for s in shapes:
        if s[0] == "rect":
            op = ' fill-opacity="%g"' % s[7] if len(s) > 7 else ""
            out.append('  <rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"%s/>' % (s[1:7] + (op,)))
        elif s[0] == "poly":
            op = ' fill-opacity="%g"' % s[3] if len(s) > 3 else ""
            out.append('  <polygon points="%s" fill="%s"%s/>' % (points(s[1]), s[2], op))
        elif s[0] == "circle":
            out.append('  <circle cx="%g" cy="%g" r="%g" fill="%s"/>' % s[1:])
        elif s[0] == "ring":
            out.append('  <circle cx="%g" cy="%g" r="%g" fill="none" stroke="%s" stroke-width="%g"/>' % (s[1], s[2], s[3], s[5], s[4]))
        elif s[0] == "line":
            tag = "polygon" if len(s) > 4 and s[4] else "polyline"
            out.append('  <%s points="%s" fill="none" stroke="%s" stroke-width="%g" stroke-linecap="round" '
                       'stroke-linejoin="round"/>' % (tag, points(s[1]), s[3], s[2]))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    folder = sys.argv[1]
    for name, shapes in ICONS.items():
        os.makedirs(os.path.join(folder, "scalable"), exist_ok=True)
        with open(os.path.join(folder, "scalable", name + ".svg"), "w") as f:
            f.write(svg(name, shapes))
        for size in SIZES:
            os.makedirs(os.path.join(folder, str(size)), exist_ok=True)
            write_png(os.path.join(folder, str(size), name + ".png"), render(shapes, size))


if __name__ == "__main__":
    main()
