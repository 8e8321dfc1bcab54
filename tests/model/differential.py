#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
"""Differential test: the library (through run_page) against reverse_model.

    python3 differential.py --runner PATH/run_page [--seconds N] [--count N]
                            [--seed S] [--keep-going]
    python3 differential.py --runner PATH/run_page --replay PAGE_FILE

Generates varied pages (blank, noise, text, reverse-video blocks of sizes
and ink densities around the acceptance thresholds, blocks on and near the
page's edges, frames, bar shapes, ragged, notched, tilted and tipped
blocks, blocks at the frame test's bounds, several blocks, seed lists that
fill up around a block, outlines longer than the point list, odd sizes and
the size-based failure cases), runs both the library and the model on
each, and compares the result code, the block count, the rectangles and
every byte of the page, spare bits included.  On a mismatch the page file
is kept in a temporary folder and the differences are printed.

The last line is "differential: N passed, F failed".  The run also fails
when too few pages produce a block, so that it cannot pass vacuously.
"""

import argparse
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import traceback

sys.dont_write_bytecode = True     # keep the source folder clean under ctest
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reverse_model as model  # noqa: E402

INT32_MAX = 2**31 - 1
INT32_MIN = -2**31
RECT_PATTERN = 0x5A17C3E9          # run_page's filler for unwritten entries
MIN_BLOCK_SHARE = 0.20             # least share of pages that must hold a block
MIN_PAGES_FOR_SHARE = 30           # below this many pages the share is not judged


# ---------------------------------------------------------------------------
# Page drawing

class Canvas:
    """A page under construction: rows of pixels, 1 = ink."""

    def __init__(self, width, height, ink=0):
        self.w = width
        self.h = height
        self.px = [bytearray([ink]) * width for _ in range(height)]

    def fill(self, x0, y0, x1, y1, value):
        """Paint the half-open rectangle [x0, x1) x [y0, y1), clipped."""
        x0, x1 = max(x0, 0), min(x1, self.w)
        y0, y1 = max(y0, 0), min(y1, self.h)
        if x0 >= x1:
            return
        run = bytes([value]) * (x1 - x0)
        for y in range(y0, y1):
            self.px[y][x0:x1] = run

    def set(self, x, y, value):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = value

    def paper_in(self, x0, y0, x1, y1):
        """Paper pixels in rows y0..y1 and columns x0..x1 - 1 (inclusive box)."""
        return sum(self.px[y][x0:x1].count(0) for y in range(y0, y1 + 1))

    def pack(self, rng):
        """Packed rows with spare bits chosen at random for the whole page."""
        nbytes = model.row_bytes(self.w)
        spare_mode = rng.choice(("zero", "ones", "random"))
        out = []
        for row in self.px:
            padded = bytes(row) + bytes(nbytes * 8 - self.w)
            packed = bytearray(model._PACK[padded[i * 8:i * 8 + 8]] for i in range(nbytes))
            if self.w % 8:
                keep = (1 << (8 - self.w % 8)) - 1
                if spare_mode == "ones":
                    packed[-1] |= keep
                elif spare_mode == "random":
                    packed[-1] |= rng.getrandbits(8) & keep
            out.append(packed)
        return out


def glyph(canvas, rng, x, y, value, size=None):
    """A letter-like shape of strokes 1 to 3 pixels thick at (x, y)."""
    gw = size or rng.randint(4, 10)
    gh = size or rng.randint(6, 13)
    t = rng.choice((1, 1, 2, 2, 3))
    shape = rng.randrange(6)
    if shape == 0:      # bar
        canvas.fill(x, y, x + t, y + gh, value)
    elif shape == 1:    # box (like o)
        canvas.fill(x, y, x + gw, y + t, value)
        canvas.fill(x, y + gh - t, x + gw, y + gh, value)
        canvas.fill(x, y, x + t, y + gh, value)
        canvas.fill(x + gw - t, y, x + gw, y + gh, value)
    elif shape == 2:    # L
        canvas.fill(x, y, x + t, y + gh, value)
        canvas.fill(x, y + gh - t, x + gw, y + gh, value)
    elif shape == 3:    # T
        canvas.fill(x, y, x + gw, y + t, value)
        canvas.fill(x + gw // 2, y, x + gw // 2 + t, y + gh, value)
    elif shape == 4:    # diagonal
        for i in range(gh):
            canvas.fill(x + i * gw // gh, y + i, x + i * gw // gh + t, y + i + 1, value)
    else:               # blob
        canvas.fill(x, y, x + gw, y + gh, value)
    return gw, gh


def text_lines(canvas, rng, x0, y0, x1, y1, value, fill_share=0.7):
    """Lines of glyphs over [x0, x1) x [y0, y1)."""
    y = y0 + rng.randint(0, 6)
    while y + 12 < y1:
        x = x0 + rng.randint(0, 8)
        while x + 10 < x1:
            if rng.random() < fill_share:
                gw, _ = glyph(canvas, rng, x, y, value)
            else:
                gw = rng.randint(3, 9)
            x += gw + rng.randint(1, 4)
        y += rng.randint(14, 22)


def light_content(canvas, rng, x0, y0, x1, y1, share, margin):
    """Paper letters inside the ink block [x0, x1] x [y0, y1] (inclusive)
    until about ``share`` of its box area is paper."""
    area = max((x1 - x0) * (y1 - y0), 1)
    target = int(share * area)
    lx0, ly0, lx1, ly1 = x0 + margin, y0 + margin, x1 - margin, y1 - margin
    if lx1 - lx0 < 12 or ly1 - ly0 < 14:
        return
    paper = canvas.paper_in(x0, y0, x1, y1)
    tries = 0
    while paper < target and tries < 20000:
        tries += 1
        gx = rng.randint(lx0, lx1 - 10)
        gy = rng.randint(ly0, ly1 - 13)
        gw, gh = glyph(canvas, rng, gx, gy, 0)
        if tries % 16 == 0 or paper + 200 > target:
            paper = canvas.paper_in(x0, y0, x1, y1)
        else:
            paper += gw * 2


def tune_paper(canvas, rng, box, target, inset=3):
    """Add or remove single paper specks inside the box, at least ``inset``
    pixels from its sides and never in its last column, until the box's
    paper count (rows y0..y1, columns x0..x1 - 1) equals ``target``."""
    x0, y0, x1, y1 = box
    if x1 - x0 <= 2 * inset + 1 or y1 - y0 <= 2 * inset:
        return
    paper = canvas.paper_in(x0, y0, x1, y1)
    tries = 0
    while paper != target and tries < 200000:
        tries += 1
        x = rng.randint(x0 + inset, x1 - inset - 1)
        y = rng.randint(y0 + inset, y1 - inset)
        v = canvas.px[y][x]
        if paper < target and v == 1:
            canvas.px[y][x] = 0
            paper += 1
        elif paper > target and v == 0:
            canvas.px[y][x] = 1
            paper -= 1


def dense_stripes(canvas, rng, x0, y0, x1, y1):
    """Ink stripes thinner than 10 pixels over [x0, x1) x [y0, y1) that only
    paper is left between them: they darken an area without adding to the
    working mask's thick ink."""
    ink = rng.randint(3, 9)
    gap = rng.randint(1, 4)
    vertical = rng.random() < 0.5
    pos = x0 if vertical else y0
    end = x1 if vertical else y1
    while pos < end:
        if vertical:
            canvas.fill(pos, y0, min(pos + ink, x1), y1, 1)
        else:
            canvas.fill(x0, pos, x1, min(pos + ink, y1), 1)
        pos += ink + gap


def block_side(rng, limit):
    """A block side length, often right at a threshold (51, 122)."""
    pick = rng.random()
    if pick < 0.3:
        v = rng.choice((120, 121, 122, 123, 124))
    elif pick < 0.4:
        v = rng.choice((49, 50, 51, 52, 53))
    else:
        v = rng.randint(51, max(limit, 51))
    return max(1, min(v, limit))


def paper_share(rng):
    """A light-content share, often near the 4 % and 40 % bounds."""
    pick = rng.random()
    if pick < 0.25:
        return rng.uniform(0.03, 0.05)
    if pick < 0.5:
        return rng.uniform(0.37, 0.43)
    if pick < 0.6:
        return rng.uniform(0.0, 0.03)
    return rng.uniform(0.05, 0.37)


# ---------------------------------------------------------------------------
# Page kinds; each returns a Canvas

def kind_blank(rng):
    return Canvas(rng.randint(0, 400), rng.randint(0, 400))


def kind_noise(rng):
    c = Canvas(rng.randint(1, 300), rng.randint(1, 300))
    p = rng.choice((0.02, 0.2, 0.5, 0.8, 0.95, 0.99))
    for row in c.px:
        for x in range(c.w):
            if rng.random() < p:
                row[x] = 1
    return c


def kind_text(rng):
    c = Canvas(rng.randint(20, 400), rng.randint(20, 400))
    text_lines(c, rng, 0, 0, c.w, c.h, 1)
    # a few rules and thick strokes among the text
    for _ in range(rng.randint(0, 4)):
        x, y = rng.randrange(c.w), rng.randrange(c.h)
        if rng.random() < 0.5:
            c.fill(x, y, x + rng.randint(20, 300), y + rng.randint(1, 14), 1)
        else:
            c.fill(x, y, x + rng.randint(1, 14), y + rng.randint(20, 300), 1)
    return c


def place_block(c, rng, bw, bh, bx=None, by=None, share=None, margin=None):
    bx = rng.randint(0, c.w - bw) if bx is None else bx
    by = rng.randint(0, c.h - bh) if by is None else by
    c.fill(bx, by, bx + bw, by + bh, 1)
    share = paper_share(rng) if share is None else share
    if margin is None:
        margin = rng.choice((0, 1, 2, 3, 5, 8)) if rng.random() < 0.3 else rng.randint(10, 20)
    light_content(c, rng, bx, by, bx + bw - 1, by + bh - 1, share, margin)
    if rng.random() < 0.3:
        slanted_bands(c, rng, bx, by, bw, bh)
    elif rng.random() < 0.25:
        dashes_around(c, rng, bx, by, bw, bh)
    return bx, by


def slanted_bands(c, rng, bx, by, bw, bh):
    """Slanted ink bands hanging off the sides of a block.  The closing cuts
    each down to a triangle whose tip is a single pixel, which often ends
    up as the trace's last point."""
    for _ in range(rng.choice((1, 1, 2, 3))):
        side = rng.randrange(4)
        thick = rng.randint(10, 13)
        length = rng.randint(4, 12) if rng.random() < 0.7 else rng.randint(4, 24)
        slope = rng.choice((-1, 1))
        near_end = rng.random() < 0.6   # at the far corner, where traces end
        if near_end:        # a band 10 thick closes to a one-pixel tip
            side = rng.choice((0, 2))
            slope = 1
            thick = 10
            length = rng.randint(10, 24)
        if side in (0, 1):
            if near_end:
                start = max(bx, bx + bw - thick - rng.choice((0, 0, 0, 1)))
            else:
                start = rng.randint(bx, max(bx, bx + bw - thick))
            for j in range(length):
                y = by + bh + j if side == 0 else by - 1 - j
                x = start + slope * j
                c.fill(x, y, x + thick, y + 1, 1)
        else:
            if near_end:
                start = max(by, by + bh - thick - rng.choice((0, 0, 0, 1)))
            else:
                start = rng.randint(by, max(by, by + bh - thick))
            for j in range(length):
                x = bx + bw + j if side == 2 else bx - 1 - j
                y = start + slope * j
                c.fill(x, y, x + 1, y + thick, 1)


def kind_block(rng):
    w, h = rng.randint(60, 400), rng.randint(60, 400)
    c = Canvas(w, h)
    if rng.random() < 0.5:
        text_lines(c, rng, 0, 0, w, h, 1, fill_share=rng.random())
    bw, bh = block_side(rng, w), block_side(rng, h)
    place_block(c, rng, bw, bh)
    return c


def kind_tuned_block(rng):
    """A clean block whose paper count sits right at a density bound."""
    w, h = rng.randint(130, 400), rng.randint(70, 400)
    if rng.random() < 0.5:
        w, h = h, w
    c = Canvas(w, h)
    bw, bh = block_side(rng, w - 4), block_side(rng, h - 4)
    bw, bh = max(bw, 60), max(bh, 60)
    if rng.random() < 0.2:                  # frame extents of 49 to 51
        bh = rng.choice((50, 51, 52))
    if bw < 122 and bh < 122:
        bw = min(w - 4, 122 + rng.randint(0, 5))
    bx, by = rng.randint(2, w - bw - 2), rng.randint(2, h - bh - 2)
    c.fill(bx, by, bx + bw, by + bh, 1)
    box = (bx, by, bx + bw - 1, by + bh - 1)
    low, high = model.density_bounds(box)
    bound = rng.choice((low, high))
    target = max(0, bound + rng.randint(-2, 2))
    light_content(c, rng, *box, share=max(target - 40, 0) / max((bw - 1) * (bh - 1), 1),
                  margin=12)
    tune_paper(c, rng, box, target, inset=12)
    return c


def kind_edge_block(rng):
    w, h = rng.randint(60, 400), rng.randint(60, 400)
    c = Canvas(w, h)
    bw, bh = block_side(rng, w), block_side(rng, h)
    sides = rng.sample(("left", "right", "top", "bottom"), rng.randint(1, 4))
    bx = rng.randint(0, w - bw)
    by = rng.randint(0, h - bh)
    if "left" in sides and "right" in sides:
        bx, bw = 0, w
    elif "left" in sides:
        bx = 0
    elif "right" in sides:
        bx = w - bw
    if "top" in sides and "bottom" in sides:
        by, bh = 0, h
    elif "top" in sides:
        by = 0
    elif "bottom" in sides:
        by = h - bh
    # Sometimes the block stops one or two lines short of the page's edge,
    # with short ink dashes in those lines: the closing takes the dashes out
    # of the mask, and the inversion's end pixels land on them.
    inset = rng.choice((0, 0, 1, 2))
    if inset:
        if "left" in sides:
            bx, bw = bx + inset, bw - inset
        if "right" in sides:
            bw -= inset
        if "top" in sides:
            by, bh = by + inset, bh - inset
        if "bottom" in sides:
            bh -= inset
    place_block(c, rng, bw, bh, bx, by)
    if inset:
        dashes_around(c, rng, bx, by, bw, bh, inset)
    return c


def dashes_around(c, rng, bx, by, bw, bh, reach=1):
    """Ink dashes shorter than 10 pixels in the ``reach`` lines around a
    block, touching it: the closing removes them from the mask, so the
    block keeps its outline, but they are ink in the page."""
    for d in range(1, reach + 1):
        x = bx
        while x < bx + bw:
            n = rng.randint(1, 9)
            if rng.random() < 0.7:
                c.fill(x, by - d, x + n, by - d + 1, 1)
                c.fill(x, by + bh - 1 + d, x + n, by + bh + d, 1)
            x += n + rng.randint(1, 4)
        y = by
        while y < by + bh:
            n = rng.randint(1, 9)
            if rng.random() < 0.7:
                c.fill(bx - d, y, bx - d + 1, y + n, 1)
                c.fill(bx + bw - 1 + d, y, bx + bw + d, y + n, 1)
            y += n + rng.randint(1, 4)


def kind_inverted_page(rng):
    c = Canvas(rng.randint(40, 400), rng.randint(40, 400), ink=1)
    share = paper_share(rng)
    light_content(c, rng, 0, 0, c.w - 1, c.h - 1, share, rng.choice((0, 2, 10)))
    return c


def kind_frame(rng):
    w, h = rng.randint(80, 400), rng.randint(80, 400)
    c = Canvas(w, h)
    fw, fh = rng.randint(40, w), rng.randint(40, h)
    fx, fy = rng.randint(0, w - fw), rng.randint(0, h - fh)
    t = rng.choice((8, 9, 10, 11, 12, 15, 20, 30, 45))
    c.fill(fx, fy, fx + fw, fy + fh, 1)
    c.fill(fx + t, fy + t, fx + fw - t, fy + fh - t, 0)
    if rng.random() < 0.4:
        gap = rng.randint(2, 4)
        dense_stripes(c, rng, fx + t + gap, fy + t + gap, fx + fw - t - gap, fy + fh - t - gap)
    elif rng.random() < 0.5:
        text_lines(c, rng, fx + t + 2, fy + t + 2, fx + fw - t - 2, fy + fh - t - 2, 1)
    if rng.random() < 0.3:
        light_content(c, rng, fx, fy, fx + fw - 1, fy + fh - 1, paper_share(rng), 2)
    return c


def kind_bars(rng):
    """Bar shapes: Γ, L, their mirrors and turns, with thick sides."""
    w, h = rng.randint(150, 400), rng.randint(150, 400)
    c = Canvas(w, h)
    aw, ah = rng.randint(60, w - 10), rng.randint(60, h - 10)
    ax, ay = rng.randint(0, w - aw), rng.randint(0, h - ah)
    ta = rng.choice((10, 12, 16, 20, 25, 30, 40))
    tb = rng.choice((10, 12, 16, 20, 25, 30, 40))
    corner = rng.randrange(4)
    horiz_y = ay if corner in (0, 1) else ay + ah - ta
    vert_x = ax if corner in (0, 2) else ax + aw - tb
    c.fill(ax, horiz_y, ax + aw, horiz_y + ta, 1)
    c.fill(vert_x, ay, vert_x + tb, ay + ah, 1)
    if rng.random() < 0.5:      # darken the open part so that the density can pass
        gap = rng.randint(2, 4)
        ox0 = ax + tb + gap if corner in (0, 2) else ax
        ox1 = ax + aw - tb - gap if corner in (1, 3) else ax + aw
        oy0 = ay + ta + gap if corner in (0, 1) else ay
        oy1 = ay + ah - ta - gap if corner in (2, 3) else ay + ah
        dense_stripes(c, rng, ox0, oy0, ox1, oy1)
    if rng.random() < 0.5:
        light_content(c, rng, ax, ay, ax + aw - 1, ay + ah - 1, rng.uniform(0.0, 0.1), 2)
    return c


def kind_ragged(rng):
    """A block with scan-like ragged sides, notches and bumps."""
    w, h = rng.randint(140, 400), rng.randint(100, 400)
    c = Canvas(w, h)
    bw, bh = block_side(rng, w - 8), block_side(rng, h - 8)
    bx, by = rng.randint(0, w - bw), rng.randint(0, h - bh)
    jitter = rng.choice((1, 1, 2, 3))
    ragged = set(rng.sample(range(4), rng.randint(1, 4)))   # top, bottom, left, right
    top = bottom = left = right = 0

    def moved(v, side):
        step = (0.004, 0.01, 0.02, 0.05, 0.3)[(side + seed_mix) % 5]
        if side in ragged and rng.random() < step:
            return max(-jitter, min(jitter, v + rng.choice((-1, 1))))
        return v

    seed_mix = rng.randrange(5)
    for x in range(bx, bx + bw):
        top, bottom = moved(top, 0), moved(bottom, 1)
        c.fill(x, by + top, x + 1, by + bh + bottom, 1)
    for y in range(by, by + bh):
        left, right = moved(left, 2), moved(right, 3)
        if left < 0:            # ink sticks out on the left
            c.fill(bx + left, y, bx, y + 1, 1)
        elif left > 0:          # paper bites into the left side
            c.fill(bx, y, bx + left, y + 1, 0)
        if right > 0:
            c.fill(bx + bw, y, bx + bw + right, y + 1, 1)
        elif right < 0:
            c.fill(bx + bw + right, y, bx + bw, y + 1, 0)
    for _ in range(rng.randint(0, 5)):      # notches and bumps on the sides
        side = rng.randrange(4)
        length = rng.randint(3, 40)
        depth = rng.randint(1, 25)
        value = rng.randrange(2)
        if side == 0:
            x = rng.randint(bx, bx + bw - 1)
            c.fill(x, by - depth if value else by, x + length, by + (0 if value else depth), value)
        elif side == 1:
            x = rng.randint(bx, bx + bw - 1)
            c.fill(x, by + bh - (0 if value else depth), x + length, by + bh + (depth if value else 0), value)
        elif side == 2:
            y = rng.randint(by, by + bh - 1)
            c.fill(bx - depth if value else bx, y, bx + (0 if value else depth), y + length, value)
        else:
            y = rng.randint(by, by + bh - 1)
            c.fill(bx + bw - (0 if value else depth), y, bx + bw + (depth if value else 0), y + length, value)
    light_content(c, rng, bx, by, bx + bw - 1, by + bh - 1, paper_share(rng),
                  rng.choice((3, 10, 14)))
    return c


def kind_tilted(rng):
    """A block turned by a small angle, as on a scanned page."""
    w, h = rng.randint(150, 400), rng.randint(120, 400)
    c = Canvas(w, h)
    if rng.random() < 0.4:
        text_lines(c, rng, 0, 0, w, h, 1, fill_share=rng.uniform(0.2, 0.9))
    bw = rng.randint(122, max(122, int(w * 0.9)))
    bh = rng.randint(51, max(51, int(h * 0.8)))
    if rng.random() < 0.3:
        bw, bh = bh, bw
    angle = math.radians(rng.choice((-1, 1)) * rng.choice((0.1, 0.3, 0.6, 0.9, 1.2, 2.0)) * rng.uniform(0.8, 1.0))
    cx, cy = rng.uniform(bw / 2, max(bw / 2, w - bw / 2)), rng.uniform(bh / 2, max(bh / 2, h - bh / 2))
    ca, sa = math.cos(angle), math.sin(angle)
    for y in range(h):
        row = c.px[y]
        for x in range(w):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            u, v = dx * ca + dy * sa, -dx * sa + dy * ca
            if abs(u) <= bw / 2 and abs(v) <= bh / 2:
                row[x] = 1
            elif abs(u) <= bw / 2 + 2 and abs(v) <= bh / 2 + 2:
                row[x] = 0
    x0 = max(int(cx - bw / 2), 0)
    y0 = max(int(cy - bh / 2), 0)
    light_content(c, rng, x0, y0, min(int(cx + bw / 2), w - 1), min(int(cy + bh / 2), h - 1),
                  paper_share(rng), rng.randint(12, 20))
    return c


def kind_tipped(rng):
    """A block with a band 10 thick hanging off its far corner, where the
    trace's two fronts meet: the closing leaves a one-pixel tip there, so
    the trace's last point lies outside the box of the other points."""
    w, h = rng.randint(180, 400), rng.randint(110, 400)
    c = Canvas(w, h)
    length = rng.randint(10, 24)
    bw = rng.randint(122, w - length - 2)
    bh = rng.randint(51, h - length - 2)
    if rng.random() < 0.3:
        bw, bh = min(bh, w - length - 2), min(bw, h - length - 2)
    bx, by = rng.randint(0, w - bw - length - 1), rng.randint(0, h - bh - length - 1)
    place_block(c, rng, bw, bh, bx, by, margin=rng.randint(11, 16))
    if rng.random() < 0.5:
        for j in range(length):
            c.fill(bx + bw - 10 + j, by + bh + j, bx + bw + j, by + bh + j + 1, 1)
    else:
        for j in range(length):
            c.fill(bx + bw + j, by + bh - 10 + j, bx + bw + j + 1, by + bh + j, 1)
    return c


def first_trace(canvas, capacity=None):
    """The model's trace from the page's first seed (no point list limit
    unless ``capacity`` is given), or [] when the page has no seed."""
    mask = model.complement(canvas.px)
    model.close_short_runs(mask, canvas.w, canvas.h)
    model.extract_edges(mask, canvas.w, canvas.h)
    seeds = model.find_seeds(mask, canvas.w, canvas.h, 1)
    if not seeds:
        return []
    if capacity is None:
        capacity = 4 * canvas.w * canvas.h + 2
    return model.trace_region(mask, canvas.w, canvas.h, seeds[0], capacity)


def kind_frame_threshold(rng):
    """A block whose two-point rows or columns number right at the frame
    test's bound: one-pixel paper slots cut into the block from its sides
    give each line that crosses them four points instead of two.  Often a
    band hangs off the far corner, so that the last row before the trace's
    last point holds exactly two points, which the count must leave out."""
    w, h = rng.randint(170, 400), rng.randint(110, 400)
    c = Canvas(w, h)
    bw = rng.randint(125, w - 30)
    bh = rng.randint(56, h - 30)
    bx, by = rng.randint(0, w - bw - 26), rng.randint(0, h - bh - 26)
    c.fill(bx, by, bx + bw, by + bh, 1)
    light_content(c, rng, bx, by, bx + bw - 1, by + bh - 1, rng.uniform(0.05, 0.3), 28)
    rows = rng.random() < 0.5           # spoil rows (vertical slots) or columns
    if rows and rng.random() < 0.7:
        # The closing cuts this band down to a triangle whose tip, the
        # trace's last point, is alone in its row; the row above holds two
        # points.  (No such band exists for columns: after the closing every
        # column of a clear area holds at least ten pixels.)
        length = rng.randint(10, 20)
        for j in range(length):
            c.fill(bx + bw - 10 + j, by + bh + j, bx + bw + j, by + bh + j + 1, 1)
    points = first_trace(c)
    if len(points) < 3:
        return c
    m_count = len(points) - 2
    counts = {}
    for k in range(1, m_count):
        key = points[k][1] if rows else points[k][0]
        counts[key] = counts.get(key, 0) + 1
    lo, hi = min(counts), max(counts)
    two = sum(1 for v in range(lo, hi) if counts.get(v) == 2)
    slot = two - (hi - lo) // 2 + rng.choice((-1, 0, 0, 1, 1, 2))
    # Two slots, one on each of the trace's two fronts, so that they still
    # meet at the far corner where the band hangs.
    if rows:    # vertical slots: down from the top near the right side,
                # up from the bottom near the left side
        slot = max(0, min(slot, bh - 20))
        down, up = slot - slot // 2, slot // 2
        c.fill(bx + bw - 12, by, bx + bw - 11, by + down, 0)
        c.fill(bx + 11, by + bh - up, bx + 12, by + bh, 0)
    else:       # horizontal slots near the top, in from the left and the right side
        slot = max(0, min(slot, bw - 40))
        right, left = slot - slot // 2, slot // 2
        y = by + rng.randint(11, 15)
        c.fill(bx + bw - right, y, bx + bw, y + 1, 0)
        c.fill(bx, y, bx + left, y + 1, 0)
    return c


def kind_long_arm(rng):
    """A block reached through a long serpentine arm of thick ink, tuned so
    that the trace, which starts at the arm's free end, fills the point list
    just after it enters the block's outline.  What is left of the outline
    is traced from a later seed; which pixels the first trace took (all of
    those it examined, stored or not) decides that second trace."""
    w, h = rng.randint(300, 400), rng.randint(260, 400)
    t, gap = rng.randint(10, 13), rng.randint(10, 14)
    bw, bh = rng.randint(150, w - 10), rng.randint(80, 150)
    bx, by = rng.randint(0, w - bw), h - bh - rng.randint(0, 15)
    passes = []
    y = rng.randint(0, 4)
    while y + t + gap <= by - gap - t:
        passes.append(y)
        y += t + gap
    if len(passes) < 2:
        return Canvas(w, h)
    left, right = bx, bx + bw

    def build(start):
        c = Canvas(w, h)
        c.fill(bx, by, bx + bw, by + bh, 1)
        for i, py in enumerate(passes):
            x0 = start if i == 0 else left
            c.fill(x0, py, right, py + t, 1)
            if i + 1 < len(passes):             # connector to the next pass
                cx = right - t if i % 2 == 0 else left
                c.fill(cx, py, cx + t, passes[i + 1] + t, 1)
        last = len(passes) - 1
        cx = right - t if last % 2 == 0 else left
        c.fill(cx, passes[-1], cx + t, by, 1)   # down into the block
        return c

    capacity = 4 * (w + h)
    loop = 2 * (bw + bh)
    target = capacity - 1 - rng.randint(0, min(40, loop // 10))
    lo_start, hi_start = left, right - 60

    def entered(start):
        points = first_trace(build(start))
        return next((k for k, p in enumerate(points) if p[1] >= by), len(points))

    if entered(lo_start) >= target:
        while hi_start - lo_start > 1:          # later start: shorter arm
            mid = (lo_start + hi_start) // 2
            if entered(mid) >= target:
                lo_start = mid
            else:
                hi_start = mid
    c = build(lo_start)
    light_content(c, rng, bx, by, bx + bw - 1, by + bh - 1, rng.uniform(0.05, 0.3), 12)
    return c


def kind_several(rng):
    w, h = rng.randint(200, 400), rng.randint(200, 400)
    c = Canvas(w, h)
    if rng.random() < 0.6:
        text_lines(c, rng, 0, 0, w, h, 1, fill_share=rng.uniform(0.2, 0.9))
    cols, rows = rng.randint(1, 3), rng.randint(1, 3)
    cw, ch = w // cols, h // rows
    for i in range(cols):
        for j in range(rows):
            if rng.random() < 0.25:
                continue
            if rng.random() < 0.6 and cw >= 130:
                bw, bh = rng.randint(122, cw - 4), rng.randint(51, max(ch - 4, 51))
            else:
                bw, bh = block_side(rng, max(cw - 4, 1)), block_side(rng, max(ch - 4, 1))
            if rng.random() < 0.5:
                bw, bh = min(bh, cw - 4), min(bw, ch - 4)
            bw, bh = max(bw, 1), max(bh, 1)
            bx = i * cw + rng.randint(0, max(cw - bw, 0))
            by = j * ch + rng.randint(0, max(ch - bh, 0))
            c.fill(bx - 2, by - 2, bx + bw + 2, by + bh + 2, 0)
            place_block(c, rng, bw, bh, bx, by)
    return c


def kind_long_outline(rng):
    """Outlines longer than the point list: combs and spirals of thick ink."""
    w, h = rng.randint(200, 400), rng.randint(200, 400)
    c = Canvas(w, h)
    if rng.random() < 0.6:
        bx, by = rng.randint(0, 30), rng.randint(0, 30)
        bw, bh = rng.randint(150, w - bx), rng.randint(60, (h - by) // 2)
        c.fill(bx, by, bx + bw, by + bh, 1)
        tooth, gap = rng.randint(10, 14), rng.randint(10, 14)
        length = rng.randint(40, h - by - bh)
        x = bx
        while x + tooth <= bx + bw:
            c.fill(x, by + bh, x + tooth, by + bh + rng.randint(length // 2, length), 1)
            x += tooth + gap
        light_content(c, rng, bx, by, bx + bw - 1, by + bh - 1, paper_share(rng), 12)
    else:
        t = rng.randint(10, 14)
        x0, y0, x1, y1 = 0, 0, w, h
        while x1 - x0 > 3 * t and y1 - y0 > 3 * t:
            c.fill(x0, y0, x1, y0 + t, 1)
            c.fill(x1 - t, y0, x1, y1, 1)
            c.fill(x0, y1 - t, x1, y1, 1)
            c.fill(x0, y0 + 2 * t, x0 + t, y1, 1)
            x0, y0, x1, y1 = x0 + 2 * t, y0 + 2 * t, x1 - 2 * t, y1 - 2 * t
    return c


def kind_distractors(rng):
    """Long thick bars (two seeds each, their top and bottom rows) and
    wedges (one seed, their top row) before a block, so that small seed
    lists (16 per allowed block) fill up right around the block's seed."""
    w, h = rng.randint(200, 400), rng.randint(330, 400)
    c = Canvas(w, h)
    y = 0
    wanted = rng.randint(12, 18)
    seeds = 0
    while seeds < wanted:
        if wanted - seeds >= 2 and rng.random() < 0.6:
            t = rng.randint(10, 12)
            if y + t + 130 > h:
                break
            c.fill(rng.randint(0, 20), y, rng.randint(80, w), y + t, 1)
            seeds += 2
        else:
            t = 20
            if y + t + 130 > h:
                break
            x0, top = rng.randint(0, w - 116), rng.randint(100, 115)
            for j in range(t):
                c.fill(x0 + 2 * j, y + j, x0 + top - 2 * j, y + j + 1, 1)
            seeds += 1
        y += t + rng.randint(2, 5)
    bw = block_side(rng, w)
    bh = min(block_side(rng, h - y), h - y)
    if bh > 0:
        place_block(c, rng, bw, bh, by=y + rng.randint(0, h - y - bh))
    return c


def kind_rectangles(rng):
    """Overlapping ink rectangles of many sizes, sometimes with letters."""
    c = Canvas(rng.randint(100, 400), rng.randint(100, 400))
    for _ in range(rng.randint(1, 8)):
        rw, rh = rng.randint(5, c.w), rng.randint(5, c.h)
        rx, ry = rng.randint(-10, c.w - 5), rng.randint(-10, c.h - 5)
        c.fill(rx, ry, rx + rw, ry + rh, 1)
    if rng.random() < 0.7:
        light_content(c, rng, 0, 0, c.w - 1, c.h - 1, rng.uniform(0.0, 0.3), 0)
    return c


def kind_small(rng):
    """Tiny and thin pages: widths and heights from 0 to 60."""
    c = Canvas(rng.randint(0, 60), rng.randint(0, 60))
    for row in c.px:
        for x in range(c.w):
            row[x] = 1 if rng.random() < 0.7 else 0
    return c


KINDS = [  # (page kind, weight)
    (kind_blank, 2), (kind_noise, 4), (kind_text, 5), (kind_small, 3),
    (kind_block, 14), (kind_tuned_block, 14), (kind_edge_block, 9),
    (kind_inverted_page, 5), (kind_frame, 6), (kind_bars, 6), (kind_ragged, 10),
    (kind_tilted, 12), (kind_tipped, 5), (kind_several, 10),
    (kind_frame_threshold, 6), (kind_distractors, 5), (kind_long_outline, 4),
    (kind_long_arm, 3), (kind_rectangles, 5),
]


def choose_max_regions(rng):
    pick = rng.random()
    if pick < 0.04:
        return 0
    if pick < 0.25:
        return 1
    if pick < 0.40:
        return 2
    if pick < 0.50:
        return 3
    if pick < 0.70:
        return rng.randint(4, 8)
    if pick < 0.80:
        return 1000
    if pick < 0.98:
        return INT32_MAX
    return rng.choice((-1, -5, INT32_MIN))


def choose_initial_count(rng):
    return rng.choice((0, 0, 1, 3, -1, 12345, INT32_MAX, INT32_MIN))


def special_case(rng):
    """Sizes the driver refuses, or pages with no pixel at all."""
    pick = rng.randrange(7)
    if pick == 0:
        h = rng.randint(0, 20)
        return rng.choice((-1, -8, -9, INT32_MIN)), h, [bytearray() for _ in range(h)]
    if pick == 1:
        return rng.randint(-5, 50), rng.choice((-1, INT32_MIN)), []
    if pick == 2:   # the point list's size does not fit in 32 bits
        return rng.choice((2**29, 2**29 + 7, 2**30, INT32_MAX)), 0, []
    if pick == 3:
        w, h = rng.randint(0, 400), 0
        return w, h, []
    if pick == 4:
        h = rng.randint(1, 400)
        return 0, h, [bytearray() for _ in range(h)]
    if pick == 5:   # a small page with a huge width would need huge rows: use width 0
        h = rng.randint(0, 3)
        return 0, h, [bytearray() for _ in range(h)]
    w, h = rng.randint(1, 400), 1
    c = Canvas(w, h, ink=1)
    return w, h, c.pack(rng)


def make_case(rng):
    """(width, height, maxRegions, initialCount, packed rows, kind name)."""
    max_regions = choose_max_regions(rng)
    initial = choose_initial_count(rng)
    if rng.random() < 0.04:
        w, h, rows = special_case(rng)
        return w, h, max_regions, initial, rows, "special"
    total = sum(weight for _, weight in KINDS)
    pick = rng.uniform(0, total)
    for kind, weight in KINDS:
        pick -= weight
        if pick <= 0:
            break
    canvas = kind(rng)
    if kind is kind_distractors and rng.random() < 0.6:
        max_regions = rng.choice((1, 1, 2))
    if rng.random() < 0.15:                 # specks anywhere
        for _ in range(rng.randint(1, 200)):
            canvas.set(rng.randrange(max(canvas.w, 1)), rng.randrange(max(canvas.h, 1)),
                       rng.randrange(2))
    return canvas.w, canvas.h, max_regions, initial, canvas.pack(rng), kind.__name__[5:]


# ---------------------------------------------------------------------------
# Files and comparison

def page_file_bytes(width, height, max_regions, initial, rows):
    data = bytearray(struct.pack("<4i", width, height, max_regions, initial))
    nbytes = model.row_bytes(width) if width > 0 else 0
    for y in range(max(height, 0)):
        row = bytes(rows[y][:nbytes])
        assert len(row) == nbytes
        data += row
    return bytes(data)


def parse_page_file(data):
    width, height, max_regions, initial = struct.unpack_from("<4i", data, 0)
    nbytes = model.row_bytes(width) if width > 0 else 0
    rows = []
    for y in range(max(height, 0)):
        at = 16 + y * nbytes
        rows.append(bytearray(data[at:at + nbytes]))
    return width, height, max_regions, initial, rows


def run_library(runner, in_path, out_path, height, nbytes):
    proc = subprocess.run([runner, in_path, out_path], capture_output=True, text=True)
    if proc.returncode != 0:
        return None, "run_page exited with %d: %s" % (proc.returncode, proc.stderr.strip())
    with open(out_path, "rb") as f:
        data = f.read()
    page_bytes = max(height, 0) * nbytes
    rect_bytes = len(data) - 8 - page_bytes
    if rect_bytes < 0 or rect_bytes % 16:
        return None, "run_page output has an unexpected length %d" % len(data)
    result, count = struct.unpack_from("<2i", data, 0)
    k = rect_bytes // 16
    rects = [struct.unpack_from("<4i", data, 8 + 16 * i) for i in range(k)]
    base = 8 + rect_bytes
    rows = [data[base + y * nbytes: base + (y + 1) * nbytes] for y in range(max(height, 0))]
    return (result, count, rects, rows), None


def compare(case, expected, actual):
    """List of human-readable differences (empty when they agree)."""
    width, height, max_regions, initial, rows = case
    e_result, e_count, e_rects, e_rows = expected
    a_result, a_count, a_rects, a_rows = actual
    problems = []
    if e_result != a_result:
        problems.append("result: model %d, library %d" % (e_result, a_result))
    if e_count is None:
        if a_count != initial:
            problems.append("regionCount: model leaves it at %d, library %d" % (initial, a_count))
        if any(r != (RECT_PATTERN,) * 4 for r in a_rects):
            problems.append("regions written although the count stays: %s" % (a_rects,))
    else:
        if e_count != a_count:
            problems.append("regionCount: model %d, library %d" % (e_count, a_count))
        if [tuple(r) for r in e_rects] != [tuple(r) for r in a_rects]:
            problems.append("rects: model %s, library %s" % (e_rects, a_rects))
    nbytes = model.row_bytes(width) if width > 0 else 0
    diffs = []
    spare_diffs = []
    for y in range(max(height, 0)):
        er, ar = bytes(e_rows[y][:nbytes]), bytes(a_rows[y][:nbytes])
        if er == ar:
            continue
        for i in range(nbytes):
            if er[i] == ar[i]:
                continue
            for bit in range(8):
                x = i * 8 + bit
                m = 0x80 >> bit
                if (er[i] ^ ar[i]) & m:
                    if x >= width:
                        spare_diffs.append((x, y))
                    else:
                        diffs.append((x, y, 1 if rows[y][i] & m else 0,
                                      1 if er[i] & m else 0, 1 if ar[i] & m else 0))
    if diffs:
        xs = [d[0] for d in diffs]
        ys = [d[1] for d in diffs]
        lines = ["%d page pixels differ, within x %d..%d, y %d..%d (1 = ink)"
                 % (len(diffs), min(xs), max(xs), min(ys), max(ys))]
        for x, y, before, e, a in diffs[:20]:
            lines.append("  (%d, %d): input %d, model %d, library %d" % (x, y, before, e, a))
        problems.append("\n".join(lines))
    if spare_diffs:
        problems.append("%d spare bits differ, first at %s" % (len(spare_diffs), spare_diffs[:5]))
    return problems


def describe(case):
    width, height, max_regions, initial, _ = case
    return "width %d, height %d, maxRegions %d, initial regionCount %d" % (
        width, height, max_regions, initial)


def check_case(runner, work, case, stats):
    """Run one case through both; returns (problems, model outcome)."""
    width, height, max_regions, initial, rows = case
    in_path = os.path.join(work, "page.bin")
    out_path = os.path.join(work, "out.bin")
    with open(in_path, "wb") as f:
        f.write(page_file_bytes(*case))
    nbytes = model.row_bytes(width) if width > 0 else 0
    actual, error = run_library(runner, in_path, out_path, height, nbytes)
    try:
        expected = model.reverse_video(width, height, max_regions, rows, stats)
    except Exception:                                   # a fault of the model
        return ["the model raised:\n" + traceback.format_exc()], (-1, None, [], [])
    if error:
        return [error], expected
    return compare(case, expected, actual), expected


def keep_failure(case, problems, label):
    keep = tempfile.mkdtemp(prefix="reverse-differential-")
    path = os.path.join(keep, "%s.page" % label)
    with open(path, "wb") as f:
        f.write(page_file_bytes(*case))
    with open(os.path.join(keep, "%s.txt" % label), "w") as f:
        f.write(describe(case) + "\n" + "\n".join(problems) + "\n")
    return path


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runner", required=True, help="path of the run_page program")
    parser.add_argument("--seconds", type=float, default=None, help="stop after this long")
    parser.add_argument("--count", type=int, default=None, help="stop after this many pages")
    parser.add_argument("--seed", type=int, default=None, help="seed of the page generator")
    parser.add_argument("--keep-going", action="store_true", help="do not stop at a mismatch")
    parser.add_argument("--replay", help="compare on one saved page file and stop")
    args = parser.parse_args()
    runner = os.path.abspath(args.runner)
    if not os.access(runner, os.X_OK):
        print("differential: runner %s is not an executable" % runner)
        return 2

    work = tempfile.mkdtemp(prefix="reverse-run-")
    if args.replay:
        with open(args.replay, "rb") as f:
            case = parse_page_file(f.read())
        stats = {}
        problems, expected = check_case(runner, work, case, stats)
        print(describe(case))
        print("model: result %d, regionCount %s, rects %s" % (expected[0], expected[1], expected[2]))
        print("model stages: %s" % stats)
        shutil.rmtree(work, ignore_errors=True)
        print("\n".join(problems) if problems else "library and model agree")
        print("differential: %d passed, %d failed" % (0 if problems else 1, 1 if problems else 0))
        return 1 if problems else 0

    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(2**32)
    seconds = args.seconds
    count = args.count
    if seconds is None and count is None:
        seconds = 60.0
    print("differential: seed %d" % seed, flush=True)
    start = time.monotonic()
    passed = failed = 0
    pages_with_block = 0
    total_blocks = 0
    stats = {}
    kinds = {}
    index = 0
    while True:
        if count is not None and index >= count:
            break
        if seconds is not None and time.monotonic() - start >= seconds:
            break
        rng = random.Random(seed * 1000003 + index)
        width, height, max_regions, initial, rows, kind = make_case(rng)
        case = (width, height, max_regions, initial, rows)
        problems, expected = check_case(runner, work, case, stats)
        kinds[kind] = kinds.get(kind, 0) + 1
        if expected[1]:
            pages_with_block += 1
            total_blocks += expected[1]
        if problems:
            failed += 1
            path = keep_failure(case, problems, "seed%d-page%d" % (seed, index))
            print("MISMATCH on page %d (%s; %s)" % (index, kind, describe(case)))
            print("  model: result %d, regionCount %s, rects %s"
                  % (expected[0], expected[1], expected[2]))
            for p in problems:
                print("  " + p.replace("\n", "\n  "))
            print("  page saved as %s (replay with --replay)" % path, flush=True)
            if not args.keep_going:
                index += 1
                break
        else:
            passed += 1
        index += 1

    shutil.rmtree(work, ignore_errors=True)
    pages = passed + failed
    print("differential: page kinds %s" % dict(sorted(kinds.items())))
    print("differential: model stages %s" % dict(sorted(stats.items())))
    print("differential: %d of %d pages have a block, %d blocks in all"
          % (pages_with_block, pages, total_blocks))
    vacuous = pages >= MIN_PAGES_FOR_SHARE and pages_with_block < MIN_BLOCK_SHARE * pages
    if vacuous:
        print("differential: too few pages with a block (less than %d%%)" % (MIN_BLOCK_SHARE * 100))
    print("differential: %d passed, %d failed" % (passed, failed))
    return 1 if failed or vacuous else 0


if __name__ == "__main__":
    sys.exit(main())
