#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
"""Draws the bundled sample pages beside examples/sample.pbm.

  ocr_page.png    1-bit PNG, 1100 x 700: a black banner whose white word,
                  HARVEST, is printed nowhere else on the page, above lines
                  of ordinary black text. An OCR engine that does not
                  invert lines itself reads the word only once the page has
                  been corrected (examples/tesseract uses it).
  grey_page.png   8-bit greyscale PNG, 800 x 500: a grey scan-like page
                  with a dark banner and a dark side box; the tool
                  binarises it before correcting it.
  two_pages.tif   two-page TIFF (PackBits): sample.pbm, then ocr_page.png.
  scan_page.png   8-bit greyscale PNG, 1200 x 800, degraded the way scans
                  are (blurred, speckled, on an unevenly lit ground): a
                  dark banner whose light word, DELIVERY, is printed nowhere
                  else, a dark side box and lines of black text. tesseract.js
                  on its own misses the banner word; it reads it on the page
                  that the library has corrected (examples/tesseract-js).

The glyphs are the 5 x 7 font of make_sample.py, scaled up. Black text
strokes stay thinner than 10 pixels, dark grounds far thicker, as on the
first sample. Only the standard library is used.

Run: python3 examples/make_pages.py [FOLDER]   (default: examples)
"""
import math
import os
import random
import struct
import sys
import zlib

from make_sample import draw_sample, fill, text


def blank(width, height, value):
    return [[value] * width for _ in range(height)]


def draw_ocr_page():
    page = blank(1100, 700, 0)
    fill(page, 40, 40, 1060, 230, 1)
    text(page, 170, 80, "HARVEST", 15, 0)
    lines = ["PLAIN TEXT ON WHITE PAPER", "READS THE SAME WITH OR", "WITHOUT THE LIBRARY",
             "THE BANNER ABOVE IS", "WHITE ON BLACK"]
    for i, line in enumerate(lines):
        text(page, 60, 290 + i * 80, line, 6, 1)
    return page


def draw_grey_page():
    paper, ink, ground, lettering = 215, 45, 60, 235
    page = blank(800, 500, paper)
    fill(page, 30, 30, 770, 140, ground)
    text(page, 70, 55, "GREY SCAN", 9, lettering)
    fill(page, 560, 170, 770, 470, ground)
    for i, word in enumerate(["SIDE", "BOX", "TEXT"]):
        text(page, 590, 200 + i * 80, word, 6, lettering)
    for i in range(8):
        text(page, 40, 180 + i * 36, ["BODY TEXT LINE", "DARK ON LIGHT"][i % 2], 3, ink)
    return page


def box_blur(page, radius):
    """Mean over a (2 radius + 1)-pixel square, edges clamped, rounded."""
    height, width = len(page), len(page[0])
    size = 2 * radius + 1

    def blur_line(line):
        n = len(line)
        padded = [line[0]] * radius + line + [line[-1]] * radius
        total = sum(padded[:size])
        out = [0] * n
        for i in range(n):
            out[i] = total
            if i + 1 < n:
                total += padded[i + size] - padded[i]
        return out

    rows = [blur_line(row) for row in page]
    columns = [blur_line([rows[y][x] for y in range(height)]) for x in range(width)]
    area = size * size
    return [[(columns[x][y] + area // 2) // area for x in range(width)] for y in range(height)]


def draw_scan_page():
    """A grey page as a scanner gives it: drawn sharp, lit unevenly, blurred
    by the optics, then speckled with noise, dust and toner holes."""
    width, height = 1200, 800
    ink, lettering = 0, 1000  # drawn on a scale of 0 (ink) to 1000 (paper)
    page = blank(width, height, lettering)
    fill(page, 50, 40, 1150, 145, ink)
    text(page, 300, 60, "DELIVERY", 9, lettering)
    fill(page, 880, 280, 1150, 760, ink)
    for i, word in enumerate(["ROUTE", "DEPOT", "SLOTS"]):
        text(page, 915, 320 + i * 120, word, 7, lettering)
    lines = ["PARCELS LEAVE THE DEPOT", "EACH MORNING AT SIX AND", "RETURN BEFORE NOON WITH",
             "THE SIGNED FORMS FOR", "EVERY STOP ON THE LIST"]
    for i, line in enumerate(lines):
        text(page, 60, 300 + i * 90, line, 5, ink)

    # The light falls off from the top left corner to the bottom right,
    # with a slow ripple: paper from about 240 down to 175, ink 55 to 40.
    lit = [[0] * width for _ in range(height)]
    for y in range(height):
        for x in range(width):
            light = 1.0 - 0.25 * (x / width + y / height) / 2 - 0.04 * math.sin(x / 90.0 + y / 140.0)
            level = 30 + (page[y][x] / 1000.0) * (215 - 30)
            lit[y][x] = int(level * light + 25 * light)
    scanned = box_blur(lit, 1)
    rng = random.Random(16)
    for row in scanned:
        for x in range(width):
            value = row[x] + int(rng.gauss(0, 5))
            speck = rng.random()
            if speck < 0.004:
                value = rng.randint(0, 90)       # dust
            elif speck < 0.008:
                value = rng.randint(200, 255)    # a hole in the toner
            row[x] = min(255, max(0, value))
    return scanned


def png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def pack_bits_row(row):
    """One row of 1-bit pixels (1 = ink) packed most significant bit first."""
    out = bytearray()
    for i in range(0, len(row), 8):
        byte = 0
        for bit, value in enumerate(row[i:i + 8]):
            if value:
                byte |= 0x80 >> bit
        out.append(byte)
    return bytes(out)


def write_png(page, path, bits):
    """bits 1: page holds 0/1 with 1 = ink (stored as 0 = black);
    bits 8: page holds grey levels 0..255."""
    height, width = len(page), len(page[0])
    raw = bytearray()
    for row in page:
        raw.append(0)
        if bits == 1:
            raw += bytes(b ^ 0xFF for b in pack_bits_row(row))
        else:
            raw += bytes(row)
    header = struct.pack(">IIBBBBB", width, height, bits, 0, 0, 0, 0)
    with open(path, "wb") as handle:
        handle.write(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
                     png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + png_chunk(b"IEND", b""))


def pack_bits_compress(data):
    """TIFF PackBits: runs of 2 to 128 equal bytes, literals of up to 128."""
    out = bytearray()
    i = 0
    while i < len(data):
        run = 1
        while i + run < len(data) and run < 128 and data[i + run] == data[i]:
            run += 1
        if run > 1:
            out += bytes([257 - run, data[i]])
            i += run
            continue
        start = i
        while i < len(data) and i - start < 128 and (i + 1 >= len(data) or data[i + 1] != data[i]):
            i += 1
        if i == start:
            i += 1
        out += bytes([i - start - 1]) + data[start:i]
    return bytes(out)


def write_tiff(pages, path):
    """Little-endian multi-page TIFF, 1 bit per pixel, WhiteIsZero (1 = ink),
    PackBits, one strip per page, each row packed on its own."""
    out = bytearray(b"II*\x00\x00\x00\x00\x00")
    previous_link = 4
    for page in pages:
        height, width = len(page), len(page[0])
        strip = b"".join(pack_bits_compress(pack_bits_row(row)) for row in page)
        strip_offset = len(out)
        out += strip
        if len(out) % 2:
            out.append(0)
        ifd_offset = len(out)
        struct.pack_into("<I", out, previous_link, ifd_offset)
        tags = [(254, 4, 2), (256, 4, width), (257, 4, height), (258, 3, 1), (259, 3, 32773),
                (262, 3, 0), (273, 4, strip_offset), (277, 3, 1), (278, 4, height),
                (279, 4, len(strip))]
        out += struct.pack("<H", len(tags))
        for tag, kind, value in tags:
            out += struct.pack("<HHII", tag, kind, 1, value) if kind == 4 else \
                struct.pack("<HHIHH", tag, kind, 1, value, 0)
        previous_link = len(out)
        out += b"\x00\x00\x00\x00"
    with open(path, "wb") as handle:
        handle.write(out)


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "examples"
    ocr = draw_ocr_page()
    write_png(ocr, os.path.join(folder, "ocr_page.png"), 1)
    write_png(draw_grey_page(), os.path.join(folder, "grey_page.png"), 8)
    write_tiff([draw_sample(), ocr], os.path.join(folder, "two_pages.tif"))
    write_png(draw_scan_page(), os.path.join(folder, "scan_page.png"), 8)
