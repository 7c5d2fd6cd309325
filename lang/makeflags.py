#!/usr/bin/env python3
"""Draws the flags of the language files (48 x 32, 24-bit BMP) from the
descriptions below, so that every picture is the project's own. Run it in
this folder after adding a language: python3 makeflags.py"""
import math
import struct
import sys

W, H = 48, 32


def stripes(colours, vertical):
    def pixel(x, y):
        pos, size = (x, W) if vertical else (y, H)
        return colours[min(len(colours) - 1, pos * len(colours) // size)]
    return pixel


def spain(x, y):
    red, yellow = (170, 21, 27), (241, 191, 0)
    return yellow if H // 4 <= y < H - H // 4 else red


def union(x, y):
    blue, white, red = (1, 33, 105), (255, 255, 255), (200, 16, 46)
    cx, cy = x + 0.5 - W / 2, y + 0.5 - H / 2
    if abs(cx) < 2.5 or abs(cy) < 2.5:
        return red
    if abs(cx) < 5 or abs(cy) < 5:
        return white
    # Distance from both diagonals, in pixels.
    norm = math.hypot(W, H)
    d1 = abs(cx * H - cy * W) / norm
    d2 = abs(cx * H + cy * W) / norm
    d = min(d1, d2)
    # The red of the saltire lies off-centre, counter-clockwise.
    on_d1 = d1 <= d2
    side = (cx * H - cy * W if on_d1 else cx * H + cy * W) / norm
    counter = (side > 0) == ((cx > 0) == (cy > 0)) if on_d1 else (side > 0) == (cx < 0)
    if d < 1.2 or (d < 2 and counter):
        return red
    if d < 3.5:
        return white
    return blue


def default(x, y):
    back, line = (232, 232, 232), (70, 110, 170)
    if x in (0, W - 1) or y in (0, H - 1):
        return (150, 150, 150)
    cx, cy = x + 0.5 - W / 2, y + 0.5 - H / 2
    r = math.hypot(cx, cy)
    if abs(r - 12) < 0.8:
        return line
    if r < 12 and (abs(cy) < 0.6 or abs(cx) < 0.6 or abs(math.hypot(cx * 2.2, cy) - 12) < 1.0
                   or abs(abs(cy) - 6) < 0.6):
        return line
    return back


FLAGS = {
    'Italiano': stripes([(0, 146, 70), (255, 255, 255), (206, 43, 55)], True),
    'Deutsch': stripes([(0, 0, 0), (221, 0, 0), (255, 206, 0)], False),
    'Français': stripes([(0, 35, 149), (255, 255, 255), (237, 41, 57)], True),
    'Español': spain,
    'English': union,
    'DefaultFlag': default,
}


def bmp(pixel):
    row = (W * 3 + 3) // 4 * 4
    body = bytearray()
    for y in range(H - 1, -1, -1):
        line = bytearray()
        for x in range(W):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        body += line + bytes(row - len(line))
    header = struct.pack('<2sIHHI', b'BM', 54 + len(body), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    return header + info + bytes(body)


if __name__ == '__main__':
    for name, pixel in FLAGS.items():
        with open(name + '.bmp', 'wb') as f:
            f.write(bmp(pixel))
    sys.exit(0)
