#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
"""Draws the bundled sample page, examples/sample.pbm.

The page is 1000 x 700 pixels, binary PBM (P4). It holds:
  - a full-width title banner: black ground with white block lettering;
  - a table with a dark header row with white lettering;
  - a dark sidebar with white lettering down its length;
  - ordinary black text lines between them;
  - decoys that must be left alone: a solid black picture (too little
    paper inside) and a thin frame around text (too much paper inside).

Glyphs are drawn from a tiny 5 x 7 font scaled up, so that the page looks
like a document when viewed and every stroke size is chosen on purpose:
black text strokes are thinner than 10 pixels (the library ignores them),
the dark grounds are far thicker.

Run: python3 examples/make_sample.py [OUTPUT]
"""
import sys

WIDTH, HEIGHT = 1000, 700

FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "G": ["01111", "10000", "10000", "10011", "10001", "10001", "01111"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    " ": ["00000"] * 7,
}


def new_page():
    return [[0] * WIDTH for _ in range(HEIGHT)]


def fill(page, x0, y0, x1, y1, ink):
    """Fills columns x0..x1-1 and rows y0..y1-1 with ink (1) or paper (0)."""
    for y in range(max(0, y0), min(len(page), y1)):
        row = page[y]
        for x in range(max(0, x0), min(len(row), x1)):
            row[x] = ink


def text(page, x, y, string, scale, ink):
    """Draws string with its top-left corner at (x, y); returns the end x."""
    for ch in string:
        glyph = FONT[ch]
        for gy, line in enumerate(glyph):
            for gx, bit in enumerate(line):
                if bit == "1":
                    fill(page, x + gx * scale, y + gy * scale,
                         x + (gx + 1) * scale, y + (gy + 1) * scale, ink)
        x += 6 * scale
    return x


def body_text(page, x0, y0, x1, lines):
    """Ordinary black text: rows of word-like strokes 2 pixels thick."""
    words = ["TEXT", "PAPER", "SAMPLE", "LINE", "DATA", "NOTE", "ROW"]
    for i in range(lines):
        x = x0
        y = y0 + i * 18
        k = i
        while x < x1 - 60:
            x = text(page, x, y, words[k % len(words)], 2, 1) + 8
            k += 3


def draw_sample():
    page = new_page()
    # Title banner: white lettering on a black ground.
    fill(page, 20, 20, 980, 110, 1)
    text(page, 60, 38, "REVERSE VIDEO SAMPLE", 7, 0)
    # Body text under the banner.
    body_text(page, 40, 130, 700, 4)
    # Dark sidebar with white lettering down its length.
    fill(page, 760, 130, 960, 660, 1)
    for i, word in enumerate(["NOTES", "INDEX", "MAP", "DATA", "PLAN", "TIPS", "LIST", "MORE"]):
        text(page, 790, 160 + i * 60, word, 4, 0)
    # A table whose header row is dark with white lettering.
    fill(page, 40, 210, 700, 270, 1)
    text(page, 60, 226, "ITEM", 4, 0)
    text(page, 300, 226, "SIZE", 4, 0)
    text(page, 520, 226, "DONE", 4, 0)
    for r in range(4):
        y = 270 + r * 30
        fill(page, 40, y + 29, 700, y + 31, 1)           # thin rules
        text(page, 60, y + 8, ["PAPER", "INK", "ROW", "DATA"][r], 2, 1)
        text(page, 300, y + 8, ["A", "B", "C", "D"][r], 2, 1)
        text(page, 520, y + 8, ["YES", "NO", "YES", "NO"][r], 2, 1)
    # Decoy: a solid black picture (too little paper to be a block).
    fill(page, 40, 420, 300, 640, 1)
    fill(page, 100, 480, 110, 490, 0)
    # Decoy: a thin frame around ordinary text (its lines are too thin).
    fill(page, 340, 420, 700, 423, 1)
    fill(page, 340, 637, 700, 640, 1)
    fill(page, 340, 420, 343, 640, 1)
    fill(page, 697, 420, 700, 640, 1)
    body_text(page, 360, 440, 680, 10)
    return page


def write_pbm(page, path):
    out = bytearray(b"P4\n%d %d\n" % (WIDTH, HEIGHT))
    for row in page:
        for i in range(0, WIDTH, 8):
            byte = 0
            for bit in range(8):
                x = i + bit
                if x < WIDTH and row[x]:
                    byte |= 0x80 >> bit
            out.append(byte)
    with open(path, "wb") as handle:
        handle.write(out)


if __name__ == "__main__":
    write_pbm(draw_sample(), sys.argv[1] if len(sys.argv) > 1 else "examples/sample.pbm")
