#!/usr/bin/env python3
"""Writes the sample server's small PNG fixtures: the "new" mark and captcha pictures.

Run once after changing the lists below; the PNGs are kept in the tree.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
FIX = os.path.join(HERE, "fixtures")


def png(path, w, h, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def icon(name, colour, shape):
    def pixel(x, y):
        cx, cy = x - 23.5, y - 23.5
        inside = {
            "circle": cx * cx + cy * cy < 16 * 16,
            "square": abs(cx) < 13 and abs(cy) < 13,
            "diamond": abs(cx) + abs(cy) < 17,
            "triangle": cy > -14 and cy < 12 and abs(cx) < (cy + 14) * 0.6,
            "ring": 10 * 10 < cx * cx + cy * cy < 17 * 17,
            "bars": abs(cy) < 15 and int(x / 6) % 2 == 0 and 6 < x < 42,
        }[shape]
        return (255, 255, 255) if inside else colour
    png(os.path.join(FIX, "files", "icons", name + ".png"), 48, 48, pixel)


# The skills' and lists' icons are drawings: art/NAME.svg, kept rendered at
# 144 x 144 as fixtures/files/icons/NAME.png (any SVG renderer will do).
# Only the plain "new" mark is drawn here.
ICONS = [("new", (220, 40, 40), "circle")]

# 5x7 glyphs for the captcha texts.
GLYPHS = {
    "a": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "e": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "k": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "m": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "p": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "r": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "t": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "v": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "x": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00001", "01110"],
}


def captcha(text):
    scale, pad = 4, 8
    w = pad * 2 + len(text) * 6 * scale
    h = pad * 2 + 7 * scale

    def pixel(x, y):
        gx, gy = (x - pad) // scale, (y - pad) // scale
        if 0 <= gy < 7 and gx >= 0 and gx // 6 < len(text) and gx % 6 < 5:
            if GLYPHS[text[gx // 6]][gy][gx % 6] == "1":
                return (30, 30, 60)
        noise = ((x * 7 + y * 13) % 17 == 0)
        return (180, 180, 200) if noise else (235, 235, 225)
    png(os.path.join(FIX, "captcha", text + ".png"), w, h, pixel)


if __name__ == "__main__":
    for name, colour, shape in ICONS:
        icon(name, colour, shape)
    for text in ("k7m2p", "tav42", "rex93"):
        captcha(text)
