# SPDX-License-Identifier: BSD-2-Clause
"""Checks of the reference model against hand-worked cases, stage by stage
and for whole calls.  Run with ``python3 -m unittest`` from this folder."""

import random
import unittest

import reverse_model as m


# ---------------------------------------------------------------------------
# Helpers

def grid(width, height, value):
    return [bytearray([value]) * width for _ in range(height)]


def fill(rows, x0, y0, x1, y1, value):
    """Inclusive rectangle."""
    for y in range(y0, y1 + 1):
        rows[y][x0:x1 + 1] = bytes([value]) * (x1 - x0 + 1)


def clear_pixels(rows):
    return {(x, y) for y, row in enumerate(rows) for x, v in enumerate(row) if v == 0}


def ring(x0, y0, x1, y1):
    """The one-pixel outline of a rectangle, row by row."""
    pts = []
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            if x in (x0, x1) or y in (y0, y1):
                pts.append((x, y))
    return pts


def outline_mask(width, height, corners):
    mask = grid(width, height, 1)
    for x, y in ring(*corners):
        mask[y][x] = 0
    return mask


def pack(width, pixel_rows, spare=0):
    """Packed rows from pixel rows (1 = ink), spare bits taken from ``spare``."""
    blank = [bytearray([spare]) * m.row_bytes(width) for _ in pixel_rows]
    return m.pack_rows(width, pixel_rows, blank)


def prepared_mask(page_pixels, width, height):
    mask = m.complement(page_pixels)
    m.close_short_runs(mask, width, height)
    m.extract_edges(mask, width, height)
    return mask


def first_trace(page_pixels, width, height):
    """Mask preparation, seeds and the trace of the first seed."""
    mask = prepared_mask(page_pixels, width, height)
    seeds = m.find_seeds(mask, width, height, 16)
    return m.trace_region(mask, width, height, seeds[0], 4 * (width + height))


# ---------------------------------------------------------------------------
# Mask preparation

class CloseShortRunsTest(unittest.TestCase):
    def test_row_pass_example(self):
        mask = grid(27, 10, 1)
        for x in list(range(0, 3)) + list(range(5, 17)) + list(range(18, 27)):
            mask[0][x] = 0
        m.close_rows(mask, 27, 10)
        self.assertEqual([x for x in range(27) if mask[0][x] == 0], list(range(5, 17)))
        self.assertTrue(all(all(row) for row in mask[1:]))

    def test_rectangles_around_the_run_limit(self):
        cases = [  # (clear width, clear height, stays clear)
            (10, 10, True), (9, 20, False), (20, 9, False), (10, 40, True), (9, 9, False)]
        for w, h, stays in cases:
            with self.subTest(w=w, h=h):
                mask = grid(w + 6, h + 6, 1)
                fill(mask, 3, 3, w + 2, h + 2, 0)
                m.close_short_runs(mask, w + 6, h + 6)
                self.assertEqual(len(clear_pixels(mask)), w * h if stays else 0)

    def test_runs_on_the_image_edges_and_narrow_masks(self):
        for w, h in [(9, 30), (30, 9), (1, 40), (40, 1)]:
            with self.subTest(w=w, h=h):
                mask = grid(w, h, 0)
                m.close_short_runs(mask, w, h)
                self.assertFalse(clear_pixels(mask))
        mask = grid(12, 12, 0)      # a 12 x 12 clear image keeps every run
        m.close_short_runs(mask, 12, 12)
        self.assertEqual(len(clear_pixels(mask)), 144)

    def test_column_pass_reads_row_pass_result(self):
        mask = grid(20, 20, 1)
        fill(mask, 5, 5, 14, 14, 0)
        for x in range(10, 15):      # square row 5 is set in its last 5 columns
            mask[10][x] = 1
        m.close_short_runs(mask, 20, 20)
        self.assertFalse(clear_pixels(mask))

    def test_staircase(self):
        mask = grid(24, 12, 1)
        for y in range(10):
            for x in range(y + 2, y + 12):
                mask[y][x] = 0
        m.close_short_runs(mask, 24, 12)
        self.assertEqual(clear_pixels(mask), {(11, y) for y in range(10)})


class ExtractEdgesTest(unittest.TestCase):
    def test_examples(self):
        square = grid(8, 8, 1)
        fill(square, 2, 2, 5, 5, 0)
        cases = [  # (mask, width, height, pixels that the stage sets)
            (square, 8, 8, {(x, y) for x in (3, 4) for y in (3, 4)}),
            (grid(6, 5, 0), 6, 5, {(x, y) for x in range(1, 5) for y in range(1, 4)}),
            (grid(3, 3, 0), 3, 3, {(1, 1)}),
        ]
        for mask, w, h, set_by_stage in cases:
            with self.subTest(w=w, h=h):
                before = clear_pixels(mask)
                m.extract_edges(mask, w, h)
                self.assertEqual(clear_pixels(mask), before - set_by_stage)

    def test_block_on_the_image_border_keeps_a_closed_outline(self):
        mask = grid(40, 30, 1)
        fill(mask, 0, 0, 29, 19, 0)
        m.extract_edges(mask, 40, 30)
        self.assertEqual(clear_pixels(mask), set(ring(0, 0, 29, 19)))

    def test_diagonal_neighbour_keeps_a_pixel_clear_and_tests_read_the_old_mask(self):
        mask = grid(7, 7, 0)
        mask[1][5] = 1              # only (5, 1) is set
        m.extract_edges(mask, 7, 7)
        self.assertEqual(mask[2][4], 0)     # its diagonal neighbour stays clear
        self.assertEqual(mask[3][3], 1)
        # (3, 2) is set by the stage; had it been read as set, (3, 3)'s
        # neighbour (4, 3) would have stayed clear.  It is set.
        self.assertEqual(mask[3][4], 1)

    def test_thin_images_are_unchanged(self):
        for w, h in [(1, 9), (2, 9), (9, 1), (9, 2)]:
            mask = grid(w, h, 0)
            m.extract_edges(mask, w, h)
            self.assertEqual(len(clear_pixels(mask)), w * h)


# ---------------------------------------------------------------------------
# Region detection

class FindSeedsTest(unittest.TestCase):
    def test_rectangle_outline(self):
        mask = outline_mask(130, 120, (10, 20, 109, 99))
        full = [(10, 20), (10, 99), (10, 20), (109, 20)]
        for capacity, expected in [(100, full), (2, full[:2]), (3, full[:3]), (0, [])]:
            with self.subTest(capacity=capacity):
                self.assertEqual(m.find_seeds(mask, 130, 120, capacity), expected)

    def test_run_length_limit_and_full_clear_mask(self):
        for length, seeds in [(50, []), (51, [(3, 0)])]:
            mask = grid(60, 1, 1)
            mask[0][3:3 + length] = bytes(length)
            self.assertEqual(m.find_seeds(mask, 60, 1, 10), seeds)
        mask = grid(51, 51, 0)
        self.assertEqual(m.find_seeds(mask, 51, 51, 51), [(0, y) for y in range(51)])
        self.assertEqual(m.find_seeds(mask, 51, 51, 200),
                         [(0, y) for y in range(51)] + [(x, 0) for x in range(51)])

    def test_several_runs_in_a_row(self):
        mask = grid(200, 1, 1)
        mask[0][0:60] = bytes(60)
        mask[0][61:112] = bytes(51)
        mask[0][113:200] = bytes(87)
        self.assertEqual(m.find_seeds(mask, 200, 1, 10), [(0, 0), (61, 0), (113, 0)])


class TraceRegionTest(unittest.TestCase):
    def test_three_by_three(self):
        mask = grid(3, 3, 0)
        points = m.trace_region(mask, 3, 3, (1, 1), 100)
        self.assertEqual(points, [(1, 1), (1, 0), (2, 1), (1, 2), (0, 1), (2, 0), (0, 0),
                                  (2, 2), (0, 2), (1, 1)])
        self.assertFalse(clear_pixels(mask))

    def test_three_by_three_with_a_full_queue(self):
        mask = grid(3, 3, 0)
        points = m.trace_region(mask, 3, 3, (1, 1), 3)
        self.assertEqual(points, [(1, 1), (1, 0), (1, 1)])
        self.assertEqual(clear_pixels(mask), {(0, 2), (2, 2)})

    def test_strip_with_a_full_queue(self):
        mask = grid(10, 1, 0)
        points = m.trace_region(mask, 10, 1, (0, 0), 4)
        self.assertEqual(points, [(0, 0), (1, 0), (2, 0), (0, 0)])
        self.assertEqual(clear_pixels(mask), {(x, 0) for x in range(4, 10)})
        self.assertEqual(m.trace_region(mask, 10, 1, (2, 0), 4), [])
        self.assertEqual(m.trace_region(mask, 10, 1, (4, 0), 4)[0], (4, 0))

    def test_rectangle_outline(self):
        mask = outline_mask(400, 200, (100, 50, 299, 129))
        points = m.trace_region(mask, 400, 200, (100, 50), 4 * 600)
        self.assertEqual(len(points), 557)
        self.assertEqual(points[:5], [(100, 50), (101, 50), (100, 51), (102, 50), (100, 52)])
        self.assertEqual(points[555], (299, 129))
        self.assertEqual(points[556], (100, 50))
        self.assertEqual(sorted(points[:556]), sorted(ring(100, 50, 299, 129)))

    def test_single_pixel_and_diagonal_neighbours(self):
        mask = grid(5, 5, 1)
        mask[2][2] = 0
        mask[1][1] = 0
        self.assertEqual(m.trace_region(mask, 5, 5, (2, 2), 40), [(2, 2), (2, 2)])
        self.assertEqual(mask[1][1], 0)


class FrameShapeTest(unittest.TestCase):
    def frame(self, named, count=None, width=200, height=200, first=(0, 0)):
        points = [first] + list(named)
        return m.is_frame_shape(points, len(points) if count is None else count, width, height)

    def test_traced_rectangle(self):
        mask = outline_mask(400, 200, (100, 50, 299, 129))
        points = m.trace_region(mask, 400, 200, (100, 50), 4 * 600)
        n = len(points) - 1
        self.assertTrue(m.is_frame_shape(points, n - 1, 400, 200))

    def test_gamma_passes_and_its_mirror_fails(self):
        cases = [  # (bars as inclusive rectangles, frame flag)
            ([(100, 50, 299, 79), (100, 50, 115, 249)], True),
            ([(100, 50, 129, 249), (100, 50, 299, 65)], False),
        ]
        for bars, expected in cases:
            with self.subTest(bars=bars):
                page = grid(400, 300, 0)
                for bar in bars:
                    fill(page, *bar, 1)
                points = first_trace(page, 400, 300)
                self.assertEqual(points[0], (100, 50))
                n = len(points) - 1
                self.assertEqual(m.is_frame_shape(points, n - 1, 400, 300), expected)

    def test_extents_and_counts(self):
        cases = [
            (ring(10, 10, 110, 60), True),
            (ring(10, 10, 110, 59), False),
            (ring(10, 10, 60, 110), True),
            (ring(10, 10, 59, 110), False),
        ]
        for named, expected in cases:
            with self.subTest(n=len(named), last=named[-1]):
                self.assertEqual(self.frame(named), expected)
        outline = ring(10, 10, 110, 60)
        self.assertTrue(self.frame(outline, first=(199, 199)))
        self.assertFalse(self.frame(outline, count=1))
        self.assertFalse(self.frame(outline, count=0))

    def test_walks_for_thick_columns(self):
        outline = ring(10, 10, 110, 70)
        for column, expected in [(20, True), (21, False), (60, False), (100, True)]:
            with self.subTest(column=column):
                extra = [(column, y) for y in range(11, 32)]
                self.assertEqual(self.frame(outline + extra), expected)

    def test_a_side_column_needs_more_than_twenty_points(self):
        # Top and bottom rows 10..110; right side full; the left side holds
        # only rows 11..k in column 10, the other rows' left points lie on
        # a diagonal of columns that hold three points each.
        for side_points, expected in [(18, False), (19, True)]:
            with self.subTest(column_count=side_points + 2):
                named = [(x, 10) for x in range(10, 111)] + [(x, 70) for x in range(10, 111)]
                named += [(110, y) for y in range(11, 70)]
                named += [(10, y) for y in range(11, 11 + side_points)]
                named += [(40 + i, y) for i, y in enumerate(range(11 + side_points, 70))]
                self.assertEqual(self.frame(named), expected)


    def test_last_row_and_column_are_not_looked_at_for_two_point_counts(self):
        # Rows 10..70 (extent 60); rows 11..68 hold the two sides, row 69 the
        # bottom side and row 70 only two points, below the corners.  Extra
        # points on a diagonal give the first ``spoiled`` side rows a third
        # point, so 58 - spoiled two-point rows lie among rows 10..69: 30
        # fail, 31 pass, whatever row 70 (two points) holds.  The same holds
        # for columns with the points mirrored about the diagonal.
        for spoiled, expected in [(28, False), (27, True)]:
            named = [(x, 10) for x in range(10, 111)] + [(x, 69) for x in range(10, 111)]
            named += [(x, y) for y in range(11, 69) for x in (10, 110)]
            named += [(10, 70), (110, 70)]
            named += [(40 + i, 11 + i) for i in range(spoiled)]
            with self.subTest(spoiled=spoiled, axis="rows"):
                self.assertEqual(self.frame(named), expected)
            with self.subTest(spoiled=spoiled, axis="columns"):
                self.assertEqual(self.frame([(y, x) for x, y in named]), expected)


class BoxAndDensityTest(unittest.TestCase):
    def test_box(self):
        self.assertEqual(m.compute_region_box([(3, 4)], 0, 5, 5), (0, 0, 0, 0))
        self.assertEqual(m.compute_region_box([(3, 4)], -2, 5, 5), (0, 0, 0, 0))
        self.assertEqual(m.compute_region_box([(3, 4), (3, 4)], 2, 5, 5), (3, 4, 3, 4))
        self.assertEqual(m.compute_region_box([(2, 0), (0, 3), (4, 1), (9, 9)], 3, 5, 5),
                         (0, 0, 4, 3))

    def test_density_bounds(self):
        # Paper pixels put in row order over the counted columns 0..x1 - 1.
        cases = [  # (box, paper pixels, result)
            ((0, 0, 25, 10), 9, False), ((0, 0, 25, 10), 10, True),
            ((0, 0, 25, 10), 100, True), ((0, 0, 25, 10), 101, False),
            ((0, 0, 6, 5), 0, False), ((0, 0, 6, 5), 1, True),
            ((0, 0, 6, 5), 12, True), ((0, 0, 6, 5), 13, False),
        ]
        for box, paper, expected in cases:
            with self.subTest(box=box, paper=paper):
                page = grid(30, 12, 1)
                counted = [(x, y) for y in range(box[1], box[3] + 1) for x in range(box[0], box[2])]
                for x, y in counted[:paper]:
                    page[y][x] = 0
                self.assertEqual(m.has_reverse_density(page, box), expected)

    def test_last_column_is_not_counted_last_row_is(self):
        page = grid(10, 10, 1)
        for y in range(6):
            page[y][6] = 0
        self.assertFalse(m.has_reverse_density(page, (0, 0, 6, 5)))
        page = grid(10, 10, 1)
        page[5][0:6] = bytes(6)
        self.assertTrue(m.has_reverse_density(page, (0, 0, 6, 5)))

    def test_degenerate_boxes(self):
        page = grid(10, 10, 0)
        self.assertTrue(m.has_reverse_density(page, (3, 0, 3, 9)))
        page = grid(10, 10, 1)
        self.assertTrue(m.has_reverse_density(page, (0, 4, 9, 4)))
        page[4][8] = 0
        self.assertFalse(m.has_reverse_density(page, (0, 4, 9, 4)))
        page[4][8] = 1
        page[4][9] = 0              # column x1 is not counted
        self.assertTrue(m.has_reverse_density(page, (0, 4, 9, 4)))


# ---------------------------------------------------------------------------
# Region correction

def random_page(width, height, seed):
    rng = random.Random(seed)
    return [bytearray(rng.randrange(2) for _ in range(width)) for _ in range(height)]


class InvertRegionTest(unittest.TestCase):
    def test_worked_example_by_columns(self):
        width, height = 404, 153
        before = random_page(width, height, 1)
        page = [bytearray(r) for r in before]
        box = (100, 50, 399, 149)
        m.invert_region(page, width, height, ring(*box), len(ring(*box)), box)
        for y in range(height):
            for x in range(width):
                old, new = before[y][x], page[y][x]
                if 100 <= x <= 399 and y in (49, 150):
                    want = 0
                elif (99 <= x <= 109 or 390 <= x <= 400) and 50 <= y <= 149:
                    want = 0
                elif 110 <= x <= 389 and 50 <= y <= 149:
                    want = 1 - old
                else:
                    want = old
                if new != want:
                    self.fail("pixel (%d, %d): %d, expected %d" % (x, y, new, want))

    def test_worked_example_by_rows(self):
        width, height = 153, 404
        before = random_page(width, height, 2)
        page = [bytearray(r) for r in before]
        box = (50, 100, 149, 399)
        m.invert_region(page, width, height, ring(*box), len(ring(*box)), box)
        for y in range(height):
            for x in range(width):
                old, new = before[y][x], page[y][x]
                if 100 <= y <= 399 and x in (49, 150):
                    want = 0
                elif (99 <= y <= 109 or 390 <= y <= 400) and 50 <= x <= 149:
                    want = 0
                elif 110 <= y <= 389 and 50 <= x <= 149:
                    want = 1 - old
                else:
                    want = old
                if new != want:
                    self.fail("pixel (%d, %d): %d, expected %d" % (x, y, new, want))

    def test_square_box_goes_by_rows(self):
        # On a blank page the flipped rows show as ink and the wiped ones stay
        # paper: row 15 lies in the leading wipe, column 15 does not count.
        width, height = 220, 220
        box = (10, 10, 209, 209)
        page = grid(width, height, 0)
        m.invert_region(page, width, height, ring(*box), len(ring(*box)), box)
        self.assertEqual(page[100][15], 1)
        self.assertEqual(page[15][100], 0)
        self.assertEqual(page[100][20:200], bytearray([1]) * 180)

    def test_block_on_the_page_edges(self):
        width, height = 200, 60
        before = random_page(width, height, 3)
        page = [bytearray(r) for r in before]
        box = (0, 0, width - 1, height - 1)
        m.invert_region(page, width, height, ring(*box), len(ring(*box)), box)
        for y in range(height):
            for x in range(width):
                want = 0 if x <= 9 or x >= width - 10 else 1 - before[y][x]
                self.assertEqual(page[y][x], want, (x, y))

    def test_points_outside_the_box_are_ignored(self):
        width, height = 300, 100
        box = (20, 10, 259, 69)
        points = ring(*box)
        page_a = random_page(width, height, 4)
        page_b = [bytearray(r) for r in page_a]
        m.invert_region(page_a, width, height, points, len(points), box)
        m.invert_region(page_b, width, height, points + [(100, 80), (270, 5)],
                        len(points) + 2, box)
        self.assertEqual(page_a, page_b)

    def test_wipes_take_the_span_one_line_inward(self):
        # Column 20 (x0) holds points in rows 30..50 only, column 21 the
        # whole left side, rows 10..69.  Column 19 is wiped over column 20's
        # span, column 20 over column 21's, which reaches beyond its own.
        width, height = 300, 100
        box = (20, 10, 259, 69)
        points = [p for p in ring(21, 10, 259, 69)] + [(20, y) for y in range(30, 51)]
        page = grid(width, height, 1)
        m.invert_region(page, width, height, points, len(points), box)

        def column(x):
            return [page[y][x] for y in range(height)]

        self.assertEqual(column(19), [1] * 30 + [0] * 21 + [1] * 49)
        self.assertEqual(column(20), [1] * 10 + [0] * 60 + [1] * 30)
        self.assertEqual(column(21), [1] * 9 + [0] * 62 + [1] * 29)
        self.assertEqual(column(18), [1] * height)


# ---------------------------------------------------------------------------
# Whole calls

def call(width, height, max_regions, pixels, spare=0):
    rows = pack(width, pixels, spare)
    return m.reverse_video(width, height, max_regions, rows)


class ReverseVideoTest(unittest.TestCase):
    def ring_page(self):
        """Ink block on columns 100..399, rows 50..149 with paper squares."""
        width, height = 405, 155
        page = grid(width, height, 0)
        fill(page, 100, 50, 399, 149, 1)
        for x in range(114, 381, 12):
            for y in range(64, 133, 12):
                fill(page, x, y, x + 3, y + 3, 0)
        return width, height, page

    def test_ring_example_end_to_end(self):
        width, height, before = self.ring_page()
        result, count, rects, rows = call(width, height, 4, before, spare=0x55)
        self.assertEqual((result, count, rects), (0, 1, [(100, 50, 400, 150)]))
        after = m.unpack_rows(width, height, rows)
        for y in range(height):
            for x in range(width):
                if (99 <= x <= 109 or 390 <= x <= 400) and 50 <= y <= 149:
                    want = 0
                elif 110 <= x <= 389 and 50 <= y <= 149:
                    want = 1 - before[y][x]
                elif 100 <= x <= 399 and y in (49, 150):
                    want = 0
                else:
                    want = before[y][x]
                self.assertEqual(after[y][x], want, (x, y))
        self.assertTrue(all(r[-1] & 0x07 == 0x55 & 0x07 for r in rows))  # spare bits kept

    def test_last_traced_point_alone_at_its_column_end_is_inverted(self):
        # A block whose right part rises 10 rows higher: the trace starts
        # on the raised part and its two fronts meet in the middle of the
        # bottom side, so the last traced point is the only bottom point of
        # a middle column.  That column must be inverted over its full height.
        width, height = 420, 170
        page = grid(width, height, 0)
        fill(page, 100, 50, 399, 149, 1)
        fill(page, 300, 40, 399, 49, 1)
        for x in range(114, 381, 12):
            for y in range(64, 133, 12):
                fill(page, x, y, x + 3, y + 3, 0)
        points = first_trace(page, width, height)
        n = len(points) - 1
        lx, ly = points[n - 1]
        column = [p for p in points[:n - 1] if p[0] == lx]
        self.assertTrue(120 <= lx <= 380, (lx, ly))
        self.assertGreater(ly, max(y for _, y in column))
        result, count, rects, rows = call(width, height, 1, page)
        self.assertEqual((result, count, rects), (0, 1, [(100, 40, 400, 150)]))
        after = m.unpack_rows(width, height, rows)
        top = min(y for _, y in column)
        for y in range(top, ly + 1):
            self.assertEqual(after[y][lx], 1 - page[y][lx], (lx, y))

    def test_last_traced_point_outside_the_box_of_the_others(self):
        # As above, with a slanted band hanging below the middle of the
        # bottom side; the closing leaves of it a triangle whose tip (199,
        # 159) is the one lowest pixel and the trace's last point.  The box
        # comes from the other points (bottom row 158); the inversion
        # ignores the tip, which is cleared as the pixel below its column's
        # span.
        width, height = 420, 175
        page = grid(width, height, 0)
        fill(page, 100, 50, 399, 149, 1)
        fill(page, 300, 40, 399, 49, 1)
        for x in range(114, 381, 12):
            for y in range(64, 133, 12):
                fill(page, x, y, x + 3, y + 3, 0)
        for j in range(10):
            fill(page, 190 + j, 150 + j, 199 + j, 150 + j, 1)
        points = first_trace(page, width, height)
        self.assertEqual(points[-2], (199, 159))
        result, count, rects, rows = call(width, height, 3, page)
        self.assertEqual((result, count, rects), (0, 1, [(100, 40, 400, 159)]))
        after = m.unpack_rows(width, height, rows)
        column = [after[y][199] for y in range(height)]
        flipped = [1 - page[y][199] for y in range(50, 159)]
        self.assertEqual(column[49:161], [0] + flipped + [0] + [page[160][199]])
        self.assertEqual(after[159][200:210], page[159][200:210])

    def test_frame_test_does_not_count_the_last_traced_point(self):
        # The same shape, lower: the triangle's tip is the last traced point
        # and the only point of its row.  Without it the rows span 40..89 or
        # 40..90, an extent of 49 (no frame) or 50 (a frame).
        for bottom, rects in [(80, []), (81, [(100, 40, 400, 91)])]:
            with self.subTest(bottom=bottom):
                width, height = 420, 110
                page = grid(width, height, 0)
                fill(page, 100, 50, 399, bottom, 1)
                fill(page, 300, 40, 399, 49, 1)
                for x in range(114, 381, 12):
                    for y in range(62, bottom - 12, 12):
                        fill(page, x, y, x + 3, y + 3, 0)
                for j in range(10):
                    fill(page, 190 + j, bottom + 1 + j, 199 + j, bottom + 1 + j, 1)
                self.assertEqual(first_trace(page, width, height)[-2], (199, bottom + 10))
                result, count, got, _ = call(width, height, 3, page)
                self.assertEqual((result, count, got), (0, len(rects), rects))

    def test_max_regions_limits_the_blocks(self):
        width, height = 300, 400
        page = grid(width, height, 0)
        for y0 in (20, 220):
            fill(page, 30, y0, 259, y0 + 99, 1)
            for x in range(50, 240, 14):
                for y in range(y0 + 20, y0 + 80, 14):
                    fill(page, x, y, x + 4, y + 4, 0)
        both = [(30, 20, 260, 120), (30, 220, 260, 320)]
        for max_regions, rects in [(1, both[:1]), (2, both), (m.INT32_MAX, both), (0, [])]:
            with self.subTest(max_regions=max_regions):
                result, count, got, rows = call(width, height, max_regions, page)
                self.assertEqual((result, count, got), (0, len(rects), rects))
                if not rects:
                    self.assertEqual(rows, pack(width, page))

    def test_pages_without_blocks_and_size_failures(self):
        page = random_page(70, 60, 5)
        rows = pack(70, page, 0xFF)
        cases = [  # (width, height, maxRegions, rows, result, count)
            (70, 60, 3, rows, 0, 0),
            (0, 5, 3, [bytearray() for _ in range(5)], 0, 0),
            (70, 0, 3, [], 0, 0),
            (-1, 60, 3, [bytearray() for _ in range(60)], 4, None),
            (70, -1, 3, [], 4, None),
            (70, 60, -1, rows, 4, None),
            (2**29, 0, 3, [], 4, 0),
            (m.INT32_MAX, 0, 3, [], 4, 0),
            (2**29, 0, -1, [], 4, None),
        ]
        for width, height, max_regions, page_rows, result, count in cases:
            with self.subTest(width=width, height=height, max_regions=max_regions):
                got = m.reverse_video(width, height, max_regions, page_rows)
                self.assertEqual(got[:3], (result, count, []))
                self.assertEqual(got[3], page_rows)

    def test_seed_capacity(self):
        self.assertEqual(m.seed_capacity(400, 400, m.INT32_MAX), 400 * 7 + 400 * 7)
        self.assertEqual(m.seed_capacity(400, 400, 2), 32)
        self.assertEqual(m.seed_capacity(50, 50, 5), 0)
        self.assertEqual(m.seed_capacity(51, 10, 5), 10)


if __name__ == "__main__":
    unittest.main()
