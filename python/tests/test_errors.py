# SPDX-License-Identifier: BSD-2-Clause
"""Bad input raises TypeError or ValueError naming the problem, result 4
raises MemoryError, and the caller's objects are unchanged either way."""
from __future__ import annotations

import copy

import numpy as np
import pytest
from PIL import Image

import reverse_video

INK = np.zeros((60, 70), dtype=bool)
INK[5:50, 5:65] = True  # a dark block, so a call that ran would change it
PACKED = np.packbits(INK, axis=1)
ROW = PACKED.shape[1]


def buffer():
    return bytearray(PACKED.tobytes())


BAD_CALLS = [
    # (what, the call's arguments, exception, words of the message)
    ("correct: a list", lambda: (reverse_video.correct, [[0, 1]], {}),
     TypeError, "PIL image or a 2-D NumPy array, not list"),
    ("correct: bytes", lambda: (reverse_video.correct, b"\0" * 8, {}),
     TypeError, "not bytes"),
    ("correct: 3-D array", lambda: (reverse_video.correct, np.zeros((4, 4, 3), bool), {}),
     ValueError, "2-D array"),
    ("correct: 1-D array", lambda: (reverse_video.correct, np.zeros(16, bool), {}),
     ValueError, "got 1 dimensions"),
    ("correct: float array", lambda: (reverse_video.correct, np.zeros((4, 4), np.float32), {}),
     TypeError, "dtype bool .* or uint8 .* not float32"),
    ("correct: int64 array", lambda: (reverse_video.correct, np.zeros((4, 4), np.int64), {}),
     TypeError, "not int64"),
    ("correct: negative max_regions", lambda: (reverse_video.correct, INK.copy(),
                                               {"max_regions": -1}),
     ValueError, "max_regions must not be negative"),
    ("correct: float max_regions", lambda: (reverse_video.correct, INK.copy(),
                                            {"max_regions": 2.0}),
     TypeError, "max_regions must be an integer, not float"),
    ("correct: max_regions beyond 32 bits", lambda: (reverse_video.correct, INK.copy(),
                                                     {"max_regions": 2**31}),
     ValueError, "max_regions must be at most 2147483647"),
    ("packed: bytes", lambda: (reverse_video.correct_packed, PACKED.tobytes(),
                               {"width": 70, "height": 60}),
     TypeError, "buffer must be writable.*bytes is read-only"),
    ("packed: read-only array", lambda: (reverse_video.correct_packed,
                                         np.frombuffer(PACKED.tobytes(), np.uint8),
                                         {"width": 70, "height": 60}),
     TypeError, "read-only"),
    ("packed: no buffer protocol", lambda: (reverse_video.correct_packed, [0] * 600,
                                            {"width": 70, "height": 60}),
     TypeError, "buffer must support the buffer protocol.*not list"),
    ("packed: negative width", lambda: (reverse_video.correct_packed, buffer(),
                                        {"width": -1, "height": 60}),
     ValueError, "width must not be negative"),
    ("packed: negative height", lambda: (reverse_video.correct_packed, buffer(),
                                         {"width": 70, "height": -60}),
     ValueError, "height must not be negative"),
    ("packed: width as text", lambda: (reverse_video.correct_packed, buffer(),
                                       {"width": "70", "height": 60}),
     TypeError, "width must be an integer, not str"),
    ("packed: stride shorter than a row", lambda: (reverse_video.correct_packed, buffer(),
                                                   {"width": 70, "height": 60, "stride": 8}),
     ValueError, r"stride must be at least \(width \+ 7\) // 8 = 9 bytes, not 8"),
    ("packed: negative stride", lambda: (reverse_video.correct_packed, buffer(),
                                         {"width": 70, "height": 60, "stride": -9}),
     ValueError, "stride must not be negative"),
    ("packed: buffer too small", lambda: (reverse_video.correct_packed, buffer(),
                                          {"width": 70, "height": 61}),
     ValueError, r"buffer holds 540 bytes, fewer than height \* stride = 61 \* 9"),
    ("packed: too small for the stride", lambda: (reverse_video.correct_packed, buffer(),
                                                  {"width": 70, "height": 60, "stride": 10}),
     ValueError, "fewer than height"),
    ("packed: not contiguous", lambda: (reverse_video.correct_packed,
                                        np.zeros((60, 2 * ROW), np.uint8)[:, ::2],
                                        {"width": 70, "height": 60}),
     ValueError, "C-contiguous"),
    ("packed: negative max_regions", lambda: (reverse_video.correct_packed, buffer(),
                                              {"width": 70, "height": 60, "max_regions": -1}),
     ValueError, "max_regions must not be negative"),
    ("packed: width beyond 32 bits", lambda: (reverse_video.correct_packed, buffer(),
                                              {"width": 2**31, "height": 0}),
     ValueError, "width must be at most 2147483647"),
]


def _snapshot(value):
    if isinstance(value, np.ndarray):
        return value.copy()
    if isinstance(value, (bytearray, bytes, list)):
        return copy.copy(value)
    return value


def _same(a, b):
    if isinstance(a, np.ndarray):
        return np.array_equal(a, b) and a.dtype == b.dtype
    return a == b


@pytest.mark.parametrize("make, error, words", [case[1:] for case in BAD_CALLS],
                         ids=[case[0] for case in BAD_CALLS])
def test_bad_input_raises_and_changes_nothing(make, error, words):
    function, first, keywords = make()
    before = _snapshot(first)
    with pytest.raises(error, match=words):
        function(first, **keywords)
    assert _same(first, before)


def test_pil_image_keeps_its_pixels_on_error():
    image = Image.fromarray(~INK)
    before = image.tobytes()
    with pytest.raises(ValueError, match="max_regions"):
        reverse_video.correct(image, max_regions=-5)
    assert image.tobytes() == before and image.mode == "1"


def test_result_4_is_memory_error_and_leaves_the_buffer():
    # A page too large for the library's 32-bit sizes (4 x (width + height)
    # outline points) makes it return 4 after it has started working.
    width = 2**29 + 8
    page = bytearray(b"\x5a" * (width // 8))
    with pytest.raises(MemoryError, match=r"working memory \(result 4\)"):
        reverse_video.correct_packed(page, width, 1)
    assert page == b"\x5a" * (width // 8)
