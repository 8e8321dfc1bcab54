# SPDX-License-Identifier: BSD-2-Clause
"""Shared fixtures of the package's tests: the C library through ctypes
(the reference the package is held to), the project's own pages, and the
paths CTest hands over in the environment (see CMakeLists.txt here)."""
from __future__ import annotations

import ctypes
import os
import sys
from pathlib import Path
from typing import NamedTuple

import numpy as np
import pytest
from PIL import Image

SOURCE_DIR = Path(os.environ.get("REVERSE_SOURCE_DIR", Path(__file__).resolve().parents[2]))
EXAMPLES = SOURCE_DIR / "examples"


def pytest_report_header(config):
    return f"interpreter: {sys.executable} (Python {sys.version.split()[0]})"


def required_path(variable: str) -> Path:
    """A path CTest sets; the suite cannot run without it."""
    value = os.environ.get(variable)
    if not value:
        pytest.fail(f"{variable} is not set: run these tests through CTest "
                    "(cmake --workflow --preset default)", pytrace=False)
    return Path(value)


class RegionRect(ctypes.Structure):
    _fields_ = [("left", ctypes.c_int32), ("top", ctypes.c_int32),
                ("right", ctypes.c_int32), ("bottom", ctypes.c_int32)]


class ReverseVideoPage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int32), ("height", ctypes.c_int32),
                ("reserved1", ctypes.c_ubyte * 8),
                ("rows", ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte))),
                ("reserved2", ctypes.c_ubyte * 8),
                ("maxRegions", ctypes.c_int32), ("regionCount", ctypes.c_int32),
                ("regions", ctypes.POINTER(RegionRect))]


class CLibrary:
    """libReverse as a C host calls it."""

    def __init__(self, path: Path):
        self._dll = ctypes.CDLL(str(path))
        self._dll.ReverseVideo.argtypes = [ctypes.POINTER(ReverseVideoPage)]
        self._dll.ReverseVideo.restype = ctypes.c_int

    def correct(self, data: bytes, width: int, height: int, stride: int,
                max_regions: int = 64) -> tuple[bytes, list[tuple[int, int, int, int]]]:
        """ReverseVideo on rows of `stride` bytes in a copy of `data`."""
        buffer = (ctypes.c_ubyte * max(len(data), 1)).from_buffer_copy(data or b"\0")
        base = ctypes.addressof(buffer)
        row_type = ctypes.POINTER(ctypes.c_ubyte)
        rows = (row_type * max(height, 1))(
            *[ctypes.cast(base + y * stride, row_type) for y in range(height)])
        regions = (RegionRect * max(max_regions, 1))()
        page = ReverseVideoPage(width=width, height=height, rows=rows,
                                maxRegions=max_regions, regions=regions)
        assert self._dll.ReverseVideo(ctypes.byref(page)) == 0
        blocks = [(r.left, r.top, r.right, r.bottom)
                  for r in regions[:page.regionCount]]
        return bytes(buffer)[:len(data)], blocks

    def correct_ink(self, ink: np.ndarray, max_regions: int = 64
                    ) -> tuple[np.ndarray, list[tuple[int, int, int, int]]]:
        """ReverseVideo on a 2-D bool page (True is ink); the corrected page
        as a new bool array, and the blocks."""
        height, width = ink.shape
        packed = np.packbits(ink, axis=1)
        data, blocks = self.correct(packed.tobytes(), width, height, packed.shape[1],
                                    max_regions)
        rows = np.frombuffer(data, np.uint8).reshape(packed.shape)
        return np.unpackbits(rows, axis=1, count=width).astype(bool), blocks


@pytest.fixture(scope="session")
def clib() -> CLibrary:
    return CLibrary(required_path("REVERSE_LIBRARY"))


def ink_of(image: Image.Image) -> np.ndarray:
    """A mode-1 PIL image as a bool array, True for ink (black)."""
    return ~np.asarray(image, dtype=bool)


class Page(NamedTuple):
    name: str
    image: Image.Image  # mode 1


def _pages() -> list[Page]:
    pages = [Page("sample", Image.open(EXAMPLES / "sample.pbm")),
             Page("ocr_page", Image.open(EXAMPLES / "ocr_page.png"))]
    with Image.open(EXAMPLES / "two_pages.tif") as tiff:
        for number in range(tiff.n_frames):
            tiff.seek(number)
            pages.append(Page(f"two_pages.{number + 1}", tiff.convert("1")))
    # Widths that end inside a byte and inside a 16-pixel group, with noise
    # on and around a block.
    rng = np.random.default_rng(11)
    ink = rng.random((301, 437)) < 0.03
    ink[40:200, 30:400] = rng.random((160, 370)) < 0.93
    pages.append(Page("noisy_437", Image.fromarray(~ink)))
    for page in pages:
        page.image.load()
    return pages


PAGES = _pages()


@pytest.fixture(params=PAGES, ids=[page.name for page in PAGES])
def page(request) -> Page:
    return request.param
