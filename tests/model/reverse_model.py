# SPDX-License-Identifier: BSD-2-Clause
"""Independent reference model of ReverseVideo, written pixel by pixel.

The model follows the algorithms of the library stage by stage, in plain
Python, so that the library's output can be compared with it bit for bit
(see differential.py).  Every stage is a separate function so that it can
be checked on its own (see test_model.py).

Representation used inside the model:

* a page or a mask is a list of ``height`` bytearrays of ``width`` entries,
  one entry per pixel, each entry 0 or 1;
* in a page, 1 is ink and 0 is paper; in the working mask, 1 is "set"
  (paper) and 0 is "clear" (ink), as in the library;
* a point is an ``(x, y)`` tuple.

Only ``reverse_video`` deals with packed bytes (one bit per pixel, most
significant bit first, spare bits of the last byte kept as they were).

All arithmetic that the library does in C on signed values is done here on
non-negative values only (the driver refuses negative sizes before any
stage runs), so Python's floor division equals C's truncating division
wherever it is used; ``c_div`` is used where that is not obvious.
"""

import re

INT32_MAX = 2**31 - 1

RESULT_OK = 0
RESULT_NO_MEMORY = 4

# Thresholds of the stages.
SHORT_RUN = 10          # clear runs shorter than this are closed
LONG_RUN = 50           # seed runs must be longer than this
LEAST_EXTENT = 50       # frame extents below this fail
THICK_COLUMN = 20       # a thick column holds more than this many points
TOLERANCE_DIVISOR = 10
MIN_BLOCK_EXTENT = 120  # the box must exceed this along one axis
WIPE_LINES = 10         # outermost lines wiped at each end (plus one outside)

_CLEAR_RUN = re.compile(rb"\x00+")


def c_div(a, b):
    """Integer division truncating toward zero, as in C."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def row_bytes(width):
    """Bytes that hold one row of ``width`` pixels (width >= 0)."""
    return c_div(width, 8) + (1 if width % 8 else 0)


# ---------------------------------------------------------------------------
# Packed rows <-> pixel rows

_UNPACK = [bytes((b >> (7 - i)) & 1 for i in range(8)) for b in range(256)]
_PACK = {bits: b for b, bits in enumerate(_UNPACK)}


def unpack_rows(width, height, packed_rows):
    """Packed page rows -> list of pixel bytearrays (1 = set bit)."""
    out = []
    for y in range(height):
        raw = packed_rows[y]
        pixels = b"".join(_UNPACK[b] for b in raw[: row_bytes(width)])
        out.append(bytearray(pixels[:width]))
    return out


def pack_rows(width, pixel_rows, original_rows):
    """Pixel rows -> packed rows; spare bits come from ``original_rows``."""
    nbytes = row_bytes(width)
    full = width // 8
    spare = 8 - width % 8 if width % 8 else 0
    out = []
    for pixels, original in zip(pixel_rows, original_rows):
        packed = bytearray(_PACK[bytes(pixels[i * 8:i * 8 + 8])] for i in range(full))
        if spare:
            tail = pixels[full * 8:] + bytes(spare)
            keep = (1 << spare) - 1
            packed.append(_PACK[bytes(tail)] | (original[nbytes - 1] & keep))
        out.append(packed)
    return out


_FLIP = bytes([1, 0]) + bytes(254)


def complement(pixel_rows):
    """The working mask: every pixel of the page inverted."""
    return [bytearray(row.translate(_FLIP)) for row in pixel_rows]


def transpose(rows, width, height):
    """Columns of a pixel image, as bytearrays (column x is entry x)."""
    if height == 0:
        return [bytearray() for _ in range(width)]
    return [bytearray(col) for col in zip(*rows)]


# ---------------------------------------------------------------------------
# Mask preparation

def _close_line(line):
    """Set every clear run shorter than SHORT_RUN of one row or column."""
    spans = [m.span() for m in _CLEAR_RUN.finditer(bytes(line))]
    for s, e in spans:
        if e - s < SHORT_RUN:
            line[s:e] = b"\x01" * (e - s)


def close_rows(mask, width, height):
    """Row pass of the closing: every short clear run along a row is set."""
    if width <= 0 or height <= 0:
        return
    for row in mask:
        _close_line(row)


def close_columns(mask, width, height):
    """Column pass of the closing, over the mask as it stands."""
    if width <= 0 or height <= 0:
        return
    columns = transpose(mask, width, height)
    for col in columns:
        _close_line(col)
    for y, row in enumerate(zip(*columns)):
        mask[y][:] = bytes(row)


def close_short_runs(mask, width, height):
    """Row pass, then a column pass over what the row pass left; in place."""
    close_rows(mask, width, height)
    close_columns(mask, width, height)


def extract_edges(mask, width, height):
    """Set every clear interior pixel whose eight neighbours are all clear.

    Every test reads the mask as it was when the stage began.
    """
    if width <= 2 or height <= 2:
        return
    old = [bytes(row) for row in mask]
    for y in range(1, height - 1):
        up, cur, down = old[y - 1], old[y], old[y + 1]
        out = mask[y]
        x = cur.find(0, 1, width - 1)
        while x != -1:
            if not (up[x - 1] or up[x] or up[x + 1] or cur[x - 1] or cur[x + 1]
                    or down[x - 1] or down[x] or down[x + 1]):
                out[x] = 1
            x = cur.find(0, x + 1, width - 1)


# ---------------------------------------------------------------------------
# Region detection

def find_seeds(mask, width, height, capacity):
    """First pixel of every clear run longer than LONG_RUN, rows first.

    The search ends the moment the list holds ``capacity`` seeds.
    """
    seeds = []
    if capacity <= 0 or width <= 0 or height <= 0:
        return seeds
    for y in range(height):
        for m in _CLEAR_RUN.finditer(bytes(mask[y])):
            s, e = m.span()
            if e - s > LONG_RUN:
                seeds.append((s, y))
                if len(seeds) >= capacity:
                    return seeds
    for x, col in enumerate(transpose(mask, width, height)):
        for m in _CLEAR_RUN.finditer(bytes(col)):
            s, e = m.span()
            if e - s > LONG_RUN:
                seeds.append((x, s))
                if len(seeds) >= capacity:
                    return seeds
    return seeds


def trace_region(mask, width, height, seed, capacity):
    """Breadth-first 4-connected trace from ``seed``; marks the mask.

    Returns the traced point list: the recorded points followed by the
    closing copy of the first one (so its length is the stage's count),
    or an empty list when the seed's pixel is already set.  The visit
    queue holds ``capacity - 1`` entries; a clear neighbour found while the
    queue is full is still set in the mask, but recorded nowhere.
    """
    sx, sy = seed
    if mask[sy][sx]:
        return []
    room = capacity - 1
    mask[sy][sx] = 1
    queue = [seed]
    head = 0
    while head < len(queue):
        x, y = queue[head]
        neighbours = []
        if y - 1 >= 0:
            neighbours.append((x, y - 1))
        if x + 1 < width:
            neighbours.append((x + 1, y))
        if y + 1 < height:
            neighbours.append((x, y + 1))
        if x - 1 >= 0:
            neighbours.append((x - 1, y))
        for nx, ny in neighbours:
            row = mask[ny]
            if not row[nx]:
                row[nx] = 1
                if len(queue) < room:
                    queue.append((nx, ny))
        head += 1
    return queue + [queue[0]]


def is_frame_shape(points, count, width, height):
    """Frame test over the points at positions 1 .. count - 1."""
    columns = [0] * width
    rows = [0] * height
    for k in range(1, count):
        x, y = points[k]
        columns[x] += 1
        rows[y] += 1

    used_rows = [y for y in range(height) if rows[y] >= 1]
    if not used_rows:
        return False
    r0, r1 = used_rows[0], used_rows[-1]
    if r1 - r0 < LEAST_EXTENT:
        return False
    two_point_rows = sum(1 for y in range(r0, r1) if rows[y] == 2)
    if not two_point_rows > c_div(r1 - r0, 2):
        return False

    used_columns = [x for x in range(width) if columns[x] >= 1]
    if not used_columns:
        return False
    c0, c1 = used_columns[0], used_columns[-1]
    if c1 - c0 < LEAST_EXTENT:
        return False
    two_point_columns = sum(1 for x in range(c0, c1) if columns[x] == 2)
    if not two_point_columns > c_div(c1 - c0, 2):
        return False

    middle = c_div(c0 + c1, 2)
    tolerance = c_div(c1 - c0, TOLERANCE_DIVISOR)
    cl = next((x for x in range(middle, -1, -1) if columns[x] > THICK_COLUMN), None)
    if cl is None or cl - c0 > tolerance:
        return False
    cr = next((x for x in range(middle, width) if columns[x] > THICK_COLUMN), None)
    if cr is None or c1 - cr > tolerance:
        return False
    return True


def compute_region_box(points, count, width, height):
    """Inclusive bounding box (x0, y0, x1, y1) of the first ``count`` points."""
    x0, y0, x1, y1 = width - 1, height - 1, 0, 0
    for k in range(max(count, 0)):
        x, y = points[k]
        if x < x0:
            x0 = x
        if x > x1:
            x1 = x
        if y < y0:
            y0 = y
        if y > y1:
            y1 = y
    if x0 > x1:
        x0 = x1
    if y0 > y1:
        y0 = y1
    return (x0, y0, x1, y1)


def density_bounds(box):
    """(low, high): the inclusive bounds of the density test for a box."""
    x0, y0, x1, y1 = box
    area = (x1 - x0) * (y1 - y0)
    return c_div(4 * area, 100), c_div(40 * area, 100)


def paper_count(page, box):
    """Paper pixels of the page in rows y0..y1 and columns x0..x1 - 1."""
    x0, y0, x1, y1 = box
    if x0 >= x1:
        return 0
    return sum(page[y][x0:x1].count(0) for y in range(y0, y1 + 1))


def has_reverse_density(page, box):
    """True when low <= paper count <= high (4 % and 40 % of the area)."""
    low, high = density_bounds(box)
    paper = paper_count(page, box)
    if paper > high:
        return False
    if paper < low:
        return False
    return True


# ---------------------------------------------------------------------------
# Region correction

def invert_region(page, width, height, points, count, box):
    """Invert one block along its columns or rows and wipe its ends.

    Uses the first ``count`` points, ignoring any that lie outside the box.
    """
    x0, y0, x1, y1 = box
    by_columns = x1 - x0 > y1 - y0
    if by_columns:
        lo, hi, limit, page_len = x0, x1, height - 1, width
    else:
        lo, hi, limit, page_len = y0, y1, width - 1, height
    start = {}
    end = {}
    for i in range(lo, hi + 1):
        start[i] = limit
        end[i] = 0
    for k in range(count):
        x, y = points[k]
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            continue
        line, pos = (x, y) if by_columns else (y, x)
        if pos < start[line]:
            start[line] = pos
        if pos > end[line]:
            end[line] = pos

    def clear(line, pos):
        if by_columns:
            page[pos][line] = 0
        else:
            page[line][pos] = 0

    def flip(line, pos):
        if by_columns:
            page[pos][line] ^= 1
        else:
            page[line][pos] ^= 1

    for i in range(lo, hi + 1):
        if start[i] > 0:
            clear(i, start[i] - 1)
        if end[i] < limit:
            clear(i, end[i] + 1)
        for pos in range(start[i], end[i] + 1):
            flip(i, pos)
    for k in range(lo - 1, lo + WIPE_LINES):
        if k < 0:
            continue
        for pos in range(start[k + 1], end[k + 1] + 1):
            clear(k, pos)
    for k in range(hi - WIPE_LINES + 1, hi + 2):
        if k >= page_len:
            continue
        for pos in range(start[k - 1], end[k - 1] + 1):
            clear(k, pos)


# ---------------------------------------------------------------------------
# Driver

def seed_capacity(width, height, max_regions):
    """Room of the seed list: 16 per allowed block, capped at the most seeds
    a page of this size can give (a long run takes 51 clear pixels and one
    more to end it).  The cap never changes which seeds are found."""
    most = height * ((width + 1) // (LONG_RUN + 2)) + width * ((height + 1) // (LONG_RUN + 2))
    return min(16 * max_regions, most)


def reverse_video(width, height, max_regions, page_rows, stats=None):
    """Model of one ReverseVideo call.

    ``page_rows``: ``height`` packed rows of at least row_bytes(width) bytes.
    Returns ``(result, region_count, rects, rows)``: ``region_count`` is None
    when the call leaves the caller's count as it was; ``rects`` lists
    (left, top, right, bottom); ``rows`` are the packed page rows afterwards
    (row_bytes(width) bytes each).  ``stats``, when a dict, receives counters
    of what the stages decided.
    """
    if stats is None:
        stats = {}

    def bump(key, amount=1):
        stats[key] = stats.get(key, 0) + amount

    # Sizes that cannot be worked on fail like an exhausted heap.  The page is
    # unchanged in each case, so the stages before the failure are skipped.
    if width < 0 or height < 0:
        return RESULT_NO_MEMORY, None, [], [bytearray(r) for r in page_rows[:max(height, 0)]]
    original = [bytearray(r[: row_bytes(width)]) for r in page_rows[:height]]
    if max_regions < 0:
        # The seed list cannot be sized; the mask was built and released.
        return RESULT_NO_MEMORY, None, [], original
    if 4 * (width + height) > INT32_MAX:
        # The point list cannot be sized; the count was already set to 0.
        return RESULT_NO_MEMORY, 0, [], original

    page = unpack_rows(width, height, original)
    mask = complement(page)
    close_short_runs(mask, width, height)
    extract_edges(mask, width, height)
    capacity = seed_capacity(width, height, max_regions)
    seeds = find_seeds(mask, width, height, capacity)
    bump("seeds", len(seeds))
    if capacity > 0 and len(seeds) == capacity:
        bump("seed_list_full")
    point_room = 4 * (width + height)

    rects = []
    for seed in seeds:
        points = trace_region(mask, width, height, seed, point_room)
        if not points:
            continue
        bump("traces")
        # The closing copy: the first entry after 0 equal to entry 0.
        n = next(k for k in range(1, len(points)) if points[k] == points[0])
        if n == point_room - 1:
            bump("full_traces")
        # The frame test and the box leave the last recorded point out; the
        # inversion takes all n points (ignoring any outside the box), so a
        # line whose only end point is that last point is still inverted.
        m = n - 1
        if not is_frame_shape(points, m, width, height):
            continue
        bump("frames")
        box = compute_region_box(points, m, width, height)
        x0, y0, x1, y1 = box
        if not (x1 - x0 > MIN_BLOCK_EXTENT or y1 - y0 > MIN_BLOCK_EXTENT):
            bump("too_small")
            continue
        low, high = density_bounds(box)
        paper = paper_count(page, box)
        if min(abs(paper - low), abs(paper - high)) <= 3:
            bump("density_near_bound")
        if not has_reverse_density(page, box):
            bump("density_low" if paper < low else "density_high")
            continue
        last = points[n - 1]
        if not (x0 <= last[0] <= x1 and y0 <= last[1] <= y1):
            bump("last_point_outside_box")
        else:
            axis = 0 if x1 - x0 > y1 - y0 else 1
            same_line = [p[1 - axis] for p in points[:m] if p[axis] == last[axis]]
            if not same_line or not min(same_line) <= last[1 - axis] <= max(same_line):
                bump("last_point_ends_its_span")
        invert_region(page, width, height, points, n, box)
        rects.append((x0, y0, x1 + 1, y1 + 1))
        if len(rects) >= max_regions:
            break
    bump("blocks", len(rects))
    return RESULT_OK, len(rects), rects, pack_rows(width, page, original)
