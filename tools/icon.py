#!/usr/bin/env python3
"""Draws the game's icon as a PNG: a sky-blue rounded square with a white card on it, and on
the card a box with its red lid hovering just above its slot, as the game plays.

    tools/icon.py OUT.png SIZE [--maskable]

Drawn from signed distances with one pixel of anti-aliasing, so every size is sharp and the
same bytes come out on every run. --maskable keeps everything inside the centre 80% circle and
fills the corners, as launchers that crop icons to their own shape expect.
"""
import math
import struct
import sys
import zlib


def rounded_box(px, py, cx, cy, hw, hh, r):
    """Signed distance from (px, py) to a rounded rectangle centred on (cx, cy)."""
    qx = abs(px - cx) - hw + r
    qy = abs(py - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def over(dst, colour, alpha):
    """Paints colour at alpha over the premultiplied-free RGBA pixel dst."""
    r, g, b, a = dst
    out_a = alpha + a * (1 - alpha)
    if out_a <= 0:
        return (0.0, 0.0, 0.0, 0.0)
    rgb = [(c * alpha + d * a * (1 - alpha)) / out_a for c, d in zip(colour, (r, g, b))]
    return (rgb[0], rgb[1], rgb[2], out_a)


def coverage(distance, pixel):
    """How much of a pixel a shape covers, from its signed distance in icon units."""
    return min(max(0.5 - distance / pixel, 0.0), 1.0)


SKY_TOP = (0.47, 0.76, 0.95)
SKY_BOTTOM = (0.99, 0.96, 0.90)
CARD = (1.0, 1.0, 1.0)
SHADOW = (0.10, 0.20, 0.35)
BOX = (0.16, 0.52, 0.86)
BOX_DARK = (0.10, 0.36, 0.64)
LID = (0.90, 0.24, 0.22)
SLOT = (0.12, 0.28, 0.48)


def pixel(u, v, unit, maskable):
    """The colour at icon coordinates (u, v) in [0, 1], y down; unit is one pixel in them."""
    colour = (0.0, 0.0, 0.0, 0.0)
    # In maskable form the whole square is filled and the drawing shrinks into the safe circle.
    if maskable:
        colour = over(colour, mix(SKY_TOP, SKY_BOTTOM, v), 1.0)
        u, v, unit = 0.5 + (u - 0.5) / 0.8, 0.5 + (v - 0.5) / 0.8, unit / 0.8
    else:
        tile = rounded_box(u, v, 0.5, 0.5, 0.48, 0.48, 0.11)
        colour = over(colour, mix(SKY_TOP, SKY_BOTTOM, v), coverage(tile, unit))
    # The card and its soft shadow.
    shadow = rounded_box(u, v, 0.5, 0.55, 0.33, 0.33, 0.08)
    colour = over(colour, SHADOW, 0.25 * min(max(0.5 - shadow / 0.04, 0.0), 1.0))
    card = rounded_box(u, v, 0.5, 0.52, 0.33, 0.33, 0.08)
    colour = over(colour, CARD, coverage(card, unit))
    # The box, its open slot (the lid's place), and the lid gliding into it.
    box = rounded_box(u, v, 0.5, 0.64, 0.19, 0.13, 0.025)
    colour = over(colour, mix(BOX, BOX_DARK, max(0.0, (v - 0.51) / 0.26)), coverage(box, unit))
    slot = rounded_box(u, v, 0.5, 0.515, 0.2, 0.03, 0.02)
    colour = over(colour, SLOT, 0.55 * coverage(slot, unit))
    lid = rounded_box(u, v, 0.5, 0.35, 0.21, 0.045, 0.025)
    colour = over(colour, LID, coverage(lid, unit))
    # A small arrow between lid and slot: the piece goes down.
    tip = max(abs(u - 0.5) * 1.6 + (v - 0.47), -(v - 0.41))
    colour = over(colour, LID, 0.8 * coverage(tip, unit))
    return colour


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    # Each row filtered the way that leaves the smallest differences (of none, left and above):
    # the icon's gradients then compress to about half of what unfiltered rows take.
    raw = bytearray()
    above = [0] * len(rows[0]) if rows else []
    for row in rows:
        left = [0, 0, 0, 0] + row[:-4]
        candidates = [(0, row), (1, [(a - b) & 0xFF for a, b in zip(row, left)]),
                      (2, [(a - b) & 0xFF for a, b in zip(row, above)])]
        kind, data = min(candidates, key=lambda c: sum(v if v < 128 else 256 - v for v in c[1]))
        raw.append(kind)
        raw += bytes(data)
        above = row
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def draw(size, maskable):
    unit = 1.0 / size
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            r, g, b, a = pixel((x + 0.5) * unit, (y + 0.5) * unit, unit, maskable)
            row += [round(r * 255), round(g * 255), round(b * 255), round(a * 255)]
        rows.append(row)
    return png(size, size, rows)


def main(argv):
    args = [a for a in argv if a != "--maskable"]
    if len(args) != 2 or not args[1].isdigit() or not 16 <= int(args[1]) <= 1024:
        sys.exit("usage: tools/icon.py OUT.png SIZE [--maskable]  (SIZE from 16 to 1024)")
    with open(args[0], "wb") as f:
        f.write(draw(int(args[1]), "--maskable" in argv))


if __name__ == "__main__":
    main(sys.argv[1:])
