# SPDX-License-Identifier: BSD-2-Clause
"""Eight threads calling at once get the serial results, and their calls
run at the same time (the interpreter lock is released during a call)."""
from __future__ import annotations

import sys
import threading
import time

import numpy as np
from PIL import Image

import reverse_video
from conftest import PAGES, ink_of

THREADS = 8


def _inputs():
    """One input per thread, all kinds, each a page the size of A4 at 300
    dpi (the project's pages tiled) so that a call lasts a while."""
    inputs = []
    for number in range(THREADS):
        page = ink_of(PAGES[number % 3].image)
        reps = (-(-3508 // page.shape[0]), -(-2480 // page.shape[1]))
        ink = np.tile(page, reps)[:3508, :2480]
        kind = number % 3
        if kind == 0:
            inputs.append(Image.fromarray(~ink))
        elif kind == 1:
            inputs.append(ink)
        else:
            inputs.append(bytearray(np.packbits(ink, axis=1).tobytes()))
    return inputs


def _run(item, span=None):
    """The corrected page's bytes and the blocks; for array and packed
    input, `span` gets the start and end of the call itself (Pillow lets the
    lock go in its own work, so PIL calls are not timed)."""
    if isinstance(item, bytearray):
        page = bytearray(item)
        start = time.perf_counter()
        blocks = reverse_video.correct_packed(page, 2480, 3508)
        end = time.perf_counter()
        result = bytes(page)
    else:
        start = time.perf_counter()
        correction = reverse_video.correct(item)
        end = time.perf_counter()
        blocks, result = correction.blocks, correction.image.tobytes()
    if span is not None and not isinstance(item, Image.Image):
        span.append((start, end))
    return result, blocks


def test_eight_threads_give_the_serial_results_and_overlap():
    inputs = _inputs()
    serial = [_run(item) for item in inputs]
    assert all(blocks for _, blocks in serial)

    results = [None] * THREADS
    spans = []
    barrier = threading.Barrier(THREADS)

    def work(number):
        barrier.wait()
        results[number] = _run(inputs[number], spans)

    # With a switch interval far longer than the test, a thread that held
    # the lock through its call would keep it until the call returned: no
    # two calls could overlap. Overlap shows that the lock is let go.
    interval = sys.getswitchinterval()
    sys.setswitchinterval(100.0)
    try:
        threads = [threading.Thread(target=work, args=(n,)) for n in range(THREADS)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    finally:
        sys.setswitchinterval(interval)

    assert results == serial
    overlapping = sum(1 for a in range(len(spans)) for b in range(a + 1, len(spans))
                      if spans[a][0] < spans[b][1] and spans[b][0] < spans[a][1])
    assert overlapping > 0
