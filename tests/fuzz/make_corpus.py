#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
"""Writes the fuzzer's seed corpus (tests/fuzz/corpus/).

Each seed is a small drawing program in the input format of
page_decoder.h: a header with the page's size, maxRegions, flags and the
spare-bit seed, then drawing commands. The seeds give the fuzzer a start
on every stage: pages with reverse-video blocks that are rewritten, decoys
that stop at each test, pages of one row or column, limit values of
maxRegions and outlines longer than the trace's point list.

Usage: python3 make_corpus.py [OUTPUT_DIR]
"""
import os
import struct
import sys

BLOCK, FRAME, BLOB, NOISE, RAW, FILL, RULE, TEXT = range(8)
SCANNED_BLOCK, PHOTO, CURVED_TEXT, BORDER = range(8, 12)


def header(width, height, max_regions, flags=0, spare=0, limit=None):
    """limit picks entry `limit` of the decoder's table of limit values."""
    m = 0xFFF0 + limit if limit is not None else max_regions + 1
    return struct.pack("<HHHBB", width, height, m, flags, spare)


def size(n):
    """A side of n pixels (1..512) as the decoder reads it."""
    return bytes([(n - 1) // 2, (n - 1) % 2])


def rect(x, y, w, h):
    return struct.pack("<HH", x, y) + size(w) + size(h)


def block(x, y, w, h, hole=6, gap=10, inset=12):
    """Ink rectangle with hole x hole paper holes, gap ink pixels apart."""
    holes = (hole - 1) + 8 * (hole - 1)
    p = gap - 2
    return bytes([BLOCK]) + rect(x, y, w, h) + bytes([holes, p + 16 * p, inset - 2])


def frame(x, y, w, h, thickness):
    return bytes([FRAME]) + rect(x, y, w, h) + bytes([thickness - 1])


def blob(cx, cy, rx, ry, ink=True):
    return bytes([BLOB]) + struct.pack("<HH", cx, cy) + bytes([rx - 1, ry - 1, 0 if ink else 1])


def noise(x, y, w, h, density, mode=0, seed=1):
    return bytes([NOISE]) + rect(x, y, w, h) + bytes([density, mode]) + struct.pack("<H", seed)


def raw(y, byte, data):
    return bytes([RAW]) + struct.pack("<HH", y, byte) + bytes([len(data)]) + bytes(data)


def fill(x, y, w, h, ink=True):
    return bytes([FILL]) + rect(x, y, w, h) + bytes([0 if ink else 1])


def rule(vertical, at, start, length, thickness, ink=True):
    shape = (1 if vertical else 0) | ((thickness - 1) << 1) | (0 if ink else 0x80)
    return bytes([RULE, shape]) + struct.pack("<HHH", at, start, (length - 1) // 2)


def text(x, y, w, h, seed=3):
    return bytes([TEXT]) + rect(x, y, w, h) + struct.pack("<H", seed)


def face(em, stroke):
    """The size byte of the page's curved letters: em 8..39, stroke 1..15 (odd)."""
    return bytes([(em - 8) + 32 * ((stroke - 1) // 2)])


def scanned_block(x, y, w, h, em=14, stroke=3, reach=2, step=4, apart=20, speck=2, inset=18,
                  lines_apart=3, seed=5):
    """A speckled dark ground with a ragged rim and white curved letters."""
    rim = reach + 4 * step
    specks = (apart - 4) + 40 * (speck - 1)
    spacing = (inset - 4) + 32 * lines_apart
    return (bytes([SCANNED_BLOCK]) + face(em, stroke) + rect(x, y, w, h)
            + bytes([rim, specks, spacing]) + struct.pack("<H", seed))


def photo(x, y, w, h, diffusion=False, pitch=5, seed=9):
    return bytes([PHOTO]) + rect(x, y, w, h) + bytes([(1 if diffusion else 0) + 2 * (pitch - 2)]) \
        + struct.pack("<H", seed)


def curved_text(x, y, w, h, em=14, stroke=3, spacing=4, seed=11):
    return bytes([CURVED_TEXT]) + face(em, stroke) + rect(x, y, w, h) + bytes([spacing + 3]) \
        + struct.pack("<H", seed)


def border(edge, depth, wander=8, seed=13):
    return bytes([BORDER, edge + 4 * wander, depth - 1]) + struct.pack("<H", seed)


def comb(x, y, w, h, teeth):
    """A thick ink area cut by paper slits: its outline is many times the
    page's perimeter, longer than the trace's point list."""
    out = fill(x, y, w, h)
    pitch = w // teeth
    for i in range(teeth):
        out += fill(x + i * pitch + pitch // 2, y + 12, 12, h - 24, ink=False)
    return out


SEEDS = {
    "empty": b"",
    "header_only": header(300, 200, 4),
    "one_block": header(300, 200, 4) + block(20, 20, 260, 110),
    "one_block_no_room": header(300, 200, 0) + block(20, 20, 260, 110),
    "one_block_negative_limit": header(300, 200, -1) + block(20, 20, 260, 110),
    "one_block_null_regions": header(300, 200, 0, flags=2) + block(20, 20, 260, 110),
    "two_blocks_one_allowed": header(400, 280, 1) + block(20, 20, 200, 100) + block(240, 60, 160, 190),
    "two_blocks": header(400, 280, 8) + block(20, 20, 200, 100) + block(240, 60, 160, 190),
    "tall_block": header(200, 400, 3) + block(30, 20, 120, 300),
    "square_block": header(260, 260, 2) + block(10, 10, 240, 240),
    "extent_121": header(200, 200, 2) + block(30, 30, 121, 100),
    "extent_122": header(200, 200, 2) + block(30, 30, 122, 100),
    "block_at_corner": header(300, 200, 2) + block(0, 0, 200, 100),
    "block_at_far_corner": header(300, 200, 2) + block(100, 100, 200, 100),
    "block_covers_page": header(240, 160, 2) + block(0, 0, 240, 160),
    "odd_width_spare_random": header(333, 211, 4, spare=0x5B) + block(17, 23, 305, 128),
    "odd_width_spare_set": header(397, 150, 4, spare=0xFF) + block(150, 20, 247, 110),
    "ink_background_paper_hole": header(300, 220, 4, flags=1) + fill(30, 30, 240, 160, ink=False),
    "open_frame": header(300, 220, 4) + frame(20, 20, 260, 180, 14),
    "nested_frames": header(400, 400, 20) + frame(0, 0, 400, 400, 12) + frame(30, 30, 340, 340, 12)
    + frame(60, 60, 280, 280, 12) + block(100, 100, 200, 200),
    "solid_ink": header(300, 200, 4) + fill(20, 20, 200, 100),
    "blobs": header(360, 300, 4) + blob(100, 100, 80, 60) + blob(250, 200, 90, 90)
    + blob(250, 200, 30, 30, ink=False),
    "noise": header(256, 256, 4) + noise(0, 0, 256, 256, 128, seed=7),
    "noise_on_block": header(300, 200, 4) + block(20, 20, 260, 140) + noise(20, 20, 260, 140, 12, mode=2),
    "raw_bytes": header(64, 64, 2) + raw(0, 0, range(0, 256, 3)) + raw(30, 2, [0xFF] * 200),
    "rules_and_text": header(400, 300, 4) + rule(False, 100, 10, 380, 3) + rule(True, 200, 10, 280, 9)
    + rule(False, 200, 10, 380, 10) + text(10, 10, 380, 80),
    "text_around_block": header(400, 300, 4) + text(0, 0, 400, 60) + block(40, 80, 300, 120)
    + text(0, 220, 400, 80),
    "one_row": header(400, 1, 4, flags=1),
    "one_column": header(1, 400, 4, flags=1),
    "zero_width": header(0, 300, 4),
    "zero_height_null_rows": header(300, 0, 4, flags=4),
    "limit_int32_max": header(300, 200, 0, limit=0) + block(20, 20, 260, 110),
    "limit_int32_min": header(300, 200, 0, limit=1) + block(20, 20, 260, 110),
    "limit_16x_leaves_32_bits": header(300, 200, 0, limit=3) + block(20, 20, 260, 110),
    "outline_longer_than_point_list": header(400, 400, 4) + comb(0, 0, 400, 400, 14),
    "scanned_block": header(360, 260, 4) + scanned_block(20, 20, 320, 180, reach=1, step=2, apart=30, inset=28),
    "scanned_block_tall_crowded": header(300, 400, 4)
    + scanned_block(30, 10, 160, 380, em=12, reach=3, step=12, apart=8, speck=3, inset=20),
    "halftone_beside_text": header(400, 300, 4) + photo(10, 10, 200, 200)
    + photo(220, 150, 170, 140, diffusion=True) + curved_text(220, 10, 180, 130)
    + scanned_block(10, 220, 200, 75, inset=14),
    "bold_curved_letters": header(400, 200, 4) + curved_text(0, 0, 400, 200, em=39, stroke=13),
    "scan_border_beside_block": header(400, 300, 4) + border(0, 30, wander=16)
    + scanned_block(120, 40, 260, 200) + curved_text(60, 250, 340, 50),
    "largest_page": header(400, 400, 300) + block(10, 10, 380, 180) + block(10, 210, 180, 180)
    + block(210, 210, 180, 180),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus")
    os.makedirs(out, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    print(f"{len(SEEDS)} seeds written to {out}")


if __name__ == "__main__":
    main()
