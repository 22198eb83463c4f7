#!/usr/bin/env python3
"""Draws the vehicle icon sets into a program folder, as 32 x 32 icon files:

  GpsIcon/GpsCar/<type>/<colour>/<heading>.ico   car, van, truck and bus in the six
                                                 state colours, 24 headings
  GpsIcon2/<motion>/<dispatch>/<heading>.ico     the taxi sets: body by motion state,
                                                 roof sign by dispatch state
  GpsIcon/WayIco/<heading>.ico                   the direction arrows of playback
  GpsIcon/SampleIcon/sample<n>.ico               one sample per vehicle type
  res/316.ico                                    the pulse ring drawn round an
                                                 over-speeding vehicle on the map

Usage: make-icons.py <program folder>. Standard library only; our own drawing."""
import math
import os
import struct
import sys

SIZE = 32
SUB = 2  # samples per pixel along each axis

TYPES = ["DefCar", "MidCar", "BigCar", "BusCar"]
COLOURS = {
    "green": (0x2E, 0xB8, 0x45),
    "blue": (0x1F, 0x5F, 0xD0),
    "orange": (0xFF, 0x8A, 0x1C),
    "gray": (0x8C, 0x8C, 0x8C),
    "red": (0xE0, 0x24, 0x24),
    "yellow": (0xF2, 0xD0, 0x1E),
}
MOTION = {"行驶": (0x2E, 0xB8, 0x45), "熄火": (0x1F, 0x5F, 0xD0), "离线": (0x8C, 0x8C, 0x8C)}
DISPATCH = {
    "待上车": (0xFF, 0xFF, 0xFF),
    "空闲中": (0x30, 0xE0, 0x50),
    "调度中": (0xFF, 0xD8, 0x00),
    "维修保养": (0xE0, 0x20, 0x20),
    "作业中": (0x20, 0x60, 0xFF),
}
OUTLINE = (0x20, 0x20, 0x28)
GLASS = (0xCF, 0xE8, 0xFF)
TYRE = (0x18, 0x18, 0x18)


def rect(x0, y0, x1, y1, r=0.0):
    return ("rect", x0, y0, x1, y1, r)


def poly(*pts):
    return ("poly", pts)


# Shapes point north (up) in a 32 x 32 frame centred on (16, 16); layers are drawn
# in order, later over earlier; each layer is (shape, colour key).
def vehicle(kind):
    half = {"DefCar": (5.5, 10), "MidCar": (6, 12), "BigCar": (6.5, 13.5), "BusCar": (6, 14.5)}[kind]
    w, h = half
    x0, x1, y0, y1 = 16 - w, 16 + w, 16 - h, 16 + h
    layers = [
        (rect(x0 - 1.2, y0 + 2.5, x0 + 0.4, y0 + 6.5), "tyre"), (rect(x1 - 0.4, y0 + 2.5, x1 + 1.2, y0 + 6.5), "tyre"),
        (rect(x0 - 1.2, y1 - 6.5, x0 + 0.4, y1 - 2.5), "tyre"), (rect(x1 - 0.4, y1 - 6.5, x1 + 1.2, y1 - 2.5), "tyre"),
        (rect(x0 - 1, y0 - 1, x1 + 1, y1 + 1, 4), "outline"),
        (rect(x0, y0, x1, y1, 3.2), "body"),
    ]
    if kind == "DefCar":
        layers += [(rect(x0 + 1.5, y0 + 3.5, x1 - 1.5, y0 + 7.5, 1.5), "glass"), (rect(x0 + 1.5, y1 - 5, x1 - 1.5, y1 - 2.5, 1), "glass")]
    elif kind == "MidCar":
        layers += [(rect(x0 + 1.2, y0 + 2.5, x1 - 1.2, y0 + 6.5, 1.5), "glass"), (rect(x0 + 1.5, y0 + 9, x1 - 1.5, y1 - 2, 1), "roof")]
    elif kind == "BigCar":
        layers += [(rect(x0 + 1, y0 + 1.5, x1 - 1, y0 + 5, 1), "glass"), (rect(x0 - 0.5, y0 + 8, x1 + 0.5, y0 + 8.8), "outline"),
                   (rect(x0 + 1, y0 + 10, x1 - 1, y1 - 1.5), "roof")]
    else:
        layers += [(rect(x0 + 1, y0 + 1.5, x1 - 1, y0 + 4.5, 1), "glass")]
        for k in range(5):
            y = y0 + 7 + k * 4.2
            layers += [(rect(x0 + 0.8, y, x0 + 2.6, y + 2.8), "glass"), (rect(x1 - 2.6, y, x1 - 0.8, y + 2.8), "glass")]
    # The heading mark: a pointed nose.
    layers += [(poly((16, y0 - 3.8), (13.2, y0 + 0.5), (18.8, y0 + 0.5)), "outline")]
    return layers


def taxi():
    layers = vehicle("DefCar")
    layers += [(rect(12.5, 14.5, 19.5, 18.5, 1.2), "outline"), (rect(13.2, 15.2, 18.8, 17.8, 1), "sign")]
    return layers


def arrow():
    return [
        (poly((16, 2), (27, 16), (20, 16), (20, 29), (12, 29), (12, 16), (5, 16)), "outline"),
        (poly((16, 4.8), (24.2, 14.8), (18.8, 14.8), (18.8, 27.8), (13.2, 27.8), (13.2, 14.8), (7.8, 14.8)), "body"),
    ]


def inside(shape, x, y):
    if shape[0] == "rect":
        _, x0, y0, x1, y1, r = shape
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        if r <= 0:
            return True
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    pts = shape[1]
    hit = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def labels(layers, degrees):
    """For every sample, the index of the top layer hit (-1 none), the shape turned
    clockwise by the heading."""
    a = math.radians(degrees)
    ca, sa = math.cos(a), math.sin(a)
    out = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            hits = []
            for sy in range(SUB):
                for sx in range(SUB):
                    x = px + (sx + 0.5) / SUB - 16
                    y = py + (sy + 0.5) / SUB - 16
                    # Turn the sample back by the heading (screen y grows downwards).
                    ux = x * ca + y * sa + 16
                    uy = -x * sa + y * ca + 16
                    hit = -1
                    for k in range(len(layers) - 1, -1, -1):
                        if inside(layers[k][0], ux, uy):
                            hit = k
                            break
                    hits.append(hit)
            row.append(hits)
        out.append(row)
    return out


def colourize(layers, lab, palette):
    pixels = []
    for row in lab:
        out_row = []
        for hits in row:
            r = g = b = a = 0.0
            for hit in hits:
                if hit < 0:
                    continue
                c = palette[layers[hit][1]]
                r += c[0]
                g += c[1]
                b += c[2]
                a += 1
            n = len(hits)
            if a:
                out_row.append((int(r / a), int(g / a), int(b / a), int(255 * a / n)))
            else:
                out_row.append((0, 0, 0, 0))
        pixels.append(out_row)
    return pixels


def write_ico(path, pixels):
    xor = bytearray()
    for row in reversed(pixels):
        for r, g, b, a in row:
            xor += bytes((b, g, r, a))
    mask = bytearray()
    for row in reversed(pixels):
        bits = 0
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    data = info + bytes(xor) + bytes(mask)
    head = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(data), 22)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(head + data)


def base_palette(body):
    return {"body": body, "outline": OUTLINE, "glass": GLASS, "tyre": TYRE,
            "roof": tuple(max(0, c - 40) for c in body), "sign": (255, 255, 255)}


def main():
    root = sys.argv[1]
    car_root = os.path.join(root, "GpsIcon", "GpsCar")
    for kind in TYPES:
        layers = vehicle(kind)
        for d in range(24):
            lab = labels(layers, d * 15)
            for folder, colour in COLOURS.items():
                write_ico(os.path.join(car_root, kind, folder, "%03d.ico" % (d * 15)), colourize(layers, lab, base_palette(colour)))
            if d == 0:
                write_ico(os.path.join(root, "GpsIcon", "SampleIcon", "sample%d.ico" % TYPES.index(kind)),
                          colourize(layers, lab, base_palette(COLOURS["green"])))
    layers = taxi()
    for d in range(24):
        lab = labels(layers, d * 15)
        for motion, body in MOTION.items():
            for dispatch, sign in DISPATCH.items():
                palette = base_palette(body)
                palette["sign"] = sign
                write_ico(os.path.join(root, "GpsIcon2", motion, dispatch, "%03d.ico" % (d * 15)), colourize(layers, lab, palette))
    layers = arrow()
    for d in range(24):
        write_ico(os.path.join(root, "GpsIcon", "WayIco", "%03d.ico" % (d * 15)),
                  colourize(layers, labels(layers, d * 15), base_palette((0x1F, 0x6F, 0xE0))))
    write_pulse_ring(root)


def pulse_ring():
    """A red ring with a fainter ring inside it, see-through elsewhere; the map scales
    it from 2 to 24 pixels as it pulses."""
    pixels = []
    n = 4
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            outer = inner = 0
            for sy in range(n):
                for sx in range(n):
                    d = math.hypot(px + (sx + 0.5) / n - 16, py + (sy + 0.5) / n - 16)
                    outer += 12.5 <= d <= 15.5
                    inner += 7.5 <= d <= 9.5
            a_out, a_in = outer / (n * n), inner / (n * n) * 0.55
            a = a_out + a_in * (1 - a_out)
            row.append((0xE8, 0x1C, 0x1C, int(255 * a)) if a > 0 else (0, 0, 0, 0))
        pixels.append(row)
    return pixels


def write_pulse_ring(root):
    write_ico(os.path.join(root, "res", "316.ico"), pulse_ring())


if __name__ == "__main__":
    main()
