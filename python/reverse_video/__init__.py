# SPDX-License-Identifier: BSD-2-Clause
"""Reverse-video correction of scanned pages, for OCR.

A reverse-video block is a dark area of a page with light lettering on it:
a black banner with white words, a dark table header, a dark sidebar. OCR
engines read such text badly. This package finds those blocks on a page
and rewrites each one as ordinary dark-on-light content, with the Reverse
library compiled into it (the same code as ``libReverse`` and the
``reverse-video`` tool, so it gives the same pixels and the same blocks).

    >>> from PIL import Image
    >>> import reverse_video
    >>> result = reverse_video.correct(Image.open("scan.png"))
    >>> result.image.save("scan-corrected.png")
    >>> for block in result.blocks: print(block)

Functions:
    correct(image, max_regions=64)
        a PIL image or a 2-D NumPy array in, a corrected new page and the
        blocks out; the input is never changed.
    correct_packed(buffer, width, height, stride=None, max_regions=64)
        rewrites packed 1-bit rows (a set bit is ink) in place.

Each block is a :class:`Block`, ``(left, top, right, bottom)`` in pixels,
right and bottom exclusive. The OCRmyPDF plugin is
:mod:`reverse_video.ocrmypdf_plugin`.
"""
from __future__ import annotations

import operator
import sys
from dataclasses import dataclass
from typing import TYPE_CHECKING, Any, NamedTuple, Optional, Union

from . import _reverse_video

if TYPE_CHECKING:  # pragma: no cover - for type checkers only
    import numpy
    from PIL import Image as PILImage

    PageImage = Union[PILImage.Image, numpy.ndarray]

__all__ = ["Block", "Correction", "correct", "correct_packed", "__version__"]
__version__ = "1.0.0"

# The library's record holds sizes and the block count as 32-bit integers.
_INT32_MAX = 2**31 - 1


class Block(NamedTuple):
    """One rewritten reverse-video block, in page pixels.

    Columns ``left`` to ``right - 1`` and rows ``top`` to ``bottom - 1``:
    right and bottom are exclusive, as in Python slices and in Pillow's
    boxes, so ``image.crop(block)`` and ``array[block.top:block.bottom,
    block.left:block.right]`` both give the block.
    """

    left: int
    top: int
    right: int
    bottom: int

    @property
    def width(self) -> int:
        """Width of the block in pixels (``right - left``)."""
        return self.right - self.left

    @property
    def height(self) -> int:
        """Height of the block in pixels (``bottom - top``)."""
        return self.bottom - self.top


@dataclass(frozen=True)
class Correction:
    """What :func:`correct` returns.

    Attributes:
        image: the corrected bitonal page, a new object: a mode-``"1"``
            PIL image (with the input's ``info["dpi"]``, if it had one) for
            a PIL input, or a 2-D ``bool`` NumPy array, True for ink, for a
            NumPy input.
        blocks: the blocks rewritten, in the order they were found.
        threshold: for a page that was binarised, the grey level below
            which a pixel was taken as ink (the tool's note says the same);
            None for a bitonal page.
    """

    image: Any
    blocks: list[Block]
    threshold: Optional[int] = None


def _count(value: Any, name: str, limit: int = _INT32_MAX) -> int:
    """``value`` as an int in 0..limit; TypeError or ValueError naming it."""
    try:
        number = operator.index(value)
    except TypeError:
        raise TypeError(
            f"{name} must be an integer, not {type(value).__name__}") from None
    if number < 0:
        raise ValueError(f"{name} must not be negative, got {number}")
    if number > limit:
        raise ValueError(f"{name} must be at most {limit}, got {number}")
    return number


def _blocks(tuples: list[tuple[int, int, int, int]]) -> list[Block]:
    return [Block(*rect) for rect in tuples]


def correct_packed(buffer: Any, width: int, height: int,
                   stride: Optional[int] = None,
                   max_regions: int = 64) -> list[Block]:
    """Correct a page of packed 1-bit rows in place and return its blocks.

    Args:
        buffer: a writable, C-contiguous object with the buffer protocol
            (``bytearray``, writable ``memoryview``, ``mmap``, NumPy array)
            holding ``height`` rows of ``stride`` bytes, row 0 first. Each
            row packs one pixel per bit, most significant bit first, and a
            set bit is ink (black): the layout of PBM (P4) data and of the C
            library's record, and the opposite of Pillow's mode-1 raw data.
        width: page width in pixels.
        height: page height in pixels.
        stride: bytes from one row to the next, at least ``(width + 7) //
            8`` (the default). The bits after a row's last pixel, and the
            padding bytes, are never read or written.
        max_regions: rewrite at most this many blocks (0 rewrites none).

    Returns:
        The blocks rewritten, as :class:`Block` tuples.

    Raises:
        TypeError: ``buffer`` has no buffer protocol or is read-only, or a
            size is not an integer.
        ValueError: a negative size or ``max_regions``, a stride shorter
            than a row, a non-contiguous buffer, or one shorter than
            ``height * stride`` bytes.
        MemoryError: the library could not obtain working memory; the
            buffer is then as it came.

    The rows are handed to the library where they lie, without a copy,
    and the interpreter lock is released during the call, so threads can
    correct different pages at once.
    """
    width = _count(width, "width")
    height = _count(height, "height")
    row_bytes = (width + 7) // 8
    stride = row_bytes if stride is None else _count(stride, "stride", sys.maxsize)
    max_regions = _count(max_regions, "max_regions")
    return _blocks(_reverse_video.correct_packed(
        buffer, width, height, stride, max_regions))


def _pil_row_table(core: Any, table: str = "image8") -> Optional[int]:
    """The address of one of Pillow's tables of row pointers (``image8``
    for modes of one byte a pixel, ``image`` for any mode), when Pillow
    shows it; None otherwise."""
    pointers = getattr(core, "unsafe_ptrs", None)
    if not pointers:
        return None
    return dict(pointers).get(table) or None


def _correct_pil_bitonal(image: Any, max_regions: int) -> Correction:
    from PIL import Image

    width, height = image.size
    result = Image.new("1", image.size, None)  # every pixel is written below
    source_rows = _pil_row_table(image.im)
    target_rows = _pil_row_table(result.im)
    if source_rows is not None and target_rows is not None:
        blocks = _reverse_video.correct_pil_rows(
            source_rows, target_rows, width, height, max_regions)
    else:
        # No row table (a Pillow that hides it): through bytes, 0 or 255 a pixel.
        pixels = memoryview(image.tobytes("raw", "L")).cast("B", (height, width))
        corrected = bytearray(width * height)
        blocks = _reverse_video.correct_pixels(
            pixels, memoryview(corrected).cast("B", (height, width)),
            True, 0, 255, max_regions)
        result = Image.frombytes("1", image.size, bytes(corrected), "raw", "1;8")
    return Correction(result, _blocks(blocks))


# The PIL modes binarised as they are: the layout of their rows in Pillow's
# row table, and of their tobytes() data.
_LAYOUTS = _reverse_video.LAYOUTS
_PIL_MODES = {
    "L": ("grey8", "grey8"),
    "LA": ("pillow_grey_alpha", "grey_alpha8"),
    "RGB": ("pillow_rgb", "rgb8"),
    "RGBA": ("rgba8", "rgba8"),
    "P": ("palette8", "palette8"),
    "I;16": ("grey16_little", "grey16_little"),
    "I;16L": ("grey16_little", "grey16_little"),
    "I;16B": ("grey16_big", "grey16_big"),
    "I;16N": (("grey16_little",) * 2 if sys.byteorder == "little" else ("grey16_big",) * 2),
}
# The other modes, converted with Pillow first to the nearest mode above.
_PIL_CONVERSIONS = {
    "PA": "RGBA", "La": "LA", "RGBa": "RGBA", "RGBX": "RGB", "CMYK": "RGB",
    "YCbCr": "RGB", "LAB": "RGB", "HSV": "RGB",
    "I": "I;16",  # 32-bit integers: Pillow's mode for 16-bit PNG, clipped to 0..65535
    "F": "L",     # floating point, clipped to 0..255
}


def _correct_pil_grey(image: Any, max_regions: int) -> Correction:
    from PIL import Image

    if image.mode == "P" and "transparency" in image.info:
        # Read with its transparency, as the tool's reader does: RGBA.
        image = image.convert("RGBA")
    elif image.mode in _PIL_CONVERSIONS:
        image = image.convert(_PIL_CONVERSIONS[image.mode])
    if image.mode not in _PIL_MODES:
        raise TypeError(f"PIL mode {image.mode!r} is not taken (modes 1, "
                        f"{', '.join(_PIL_MODES)} and those Pillow converts to them: "
                        f"{', '.join(_PIL_CONVERSIONS)})")
    table_layout, bytes_layout = _PIL_MODES[image.mode]
    palette = bytes(image.getpalette() or b"") if image.mode == "P" else b""
    width, height = image.size
    result = Image.new("1", image.size, None)  # every pixel is written below
    source_rows = _pil_row_table(image.im, "image")
    target_rows = _pil_row_table(result.im)
    if source_rows is not None and target_rows is not None:
        blocks, threshold = _reverse_video.correct_grey_pil_rows(
            source_rows, _LAYOUTS[table_layout], palette, target_rows, width, height,
            max_regions)
    else:
        data = image.tobytes()
        rows = memoryview(data).cast("B", (height, len(data) // height if height else 0))
        corrected = bytearray(width * height)
        blocks, threshold = _reverse_video.correct_grey(
            rows, _LAYOUTS[bytes_layout], palette,
            memoryview(corrected).cast("B", (height, width)), 0, 255, max_regions)
        result = Image.frombytes("1", image.size, bytes(corrected), "raw", "1;8")
    return Correction(result, _blocks(blocks), threshold)


def _correct_pil(image: Any, max_regions: int) -> Correction:
    image.load()
    if image.mode == "1":
        correction = _correct_pil_bitonal(image, max_regions)
    else:
        correction = _correct_pil_grey(image, max_regions)
    if "dpi" in image.info:
        correction.image.info["dpi"] = image.info["dpi"]
    return correction


def _correct_array(array: Any, max_regions: int) -> Correction:
    import numpy

    if array.ndim != 2:
        raise ValueError(
            f"image must be a 2-D array (rows, columns), got {array.ndim} dimensions")
    if array.dtype not in (numpy.bool_, numpy.uint8):
        raise TypeError(
            f"image array must have dtype bool (True is ink) or uint8 (greyscale, 0 is "
            f"black), not {array.dtype}")
    result = numpy.empty(array.shape, dtype=numpy.bool_)
    if array.dtype == numpy.bool_:
        blocks = _reverse_video.correct_pixels(array, result, False, 1, 0, max_regions)
        return Correction(result, _blocks(blocks))
    if array.strides[1] != 1 or array.strides[0] < array.shape[1]:
        array = numpy.ascontiguousarray(array)  # rows of contiguous pixels
    blocks, threshold = _reverse_video.correct_grey(
        array, _LAYOUTS["grey8"], b"", result, 1, 0, max_regions)
    return Correction(result, _blocks(blocks), threshold)


def correct(image: PageImage, max_regions: int = 64) -> Correction:
    """Find the reverse-video blocks of a page and return it corrected.

    Args:
        image: the page, which is never modified:

            * a PIL image; mode ``"1"`` is taken as it is (black is ink),
              ``L``, ``LA``, ``RGB``, ``RGBA``, ``P`` and the ``I;16``
              modes are binarised, and the other modes are first
              converted by Pillow to the nearest of those (``CMYK`` and
              the like to ``RGB``, ``I`` to ``I;16``, ``F`` to ``L``; a
              palette with transparency to ``RGBA``);
            * a 2-D NumPy ``bool`` array, True for ink (black);
            * a 2-D NumPy ``uint8`` array, greyscale with 0 black, which
              is binarised.

            Binarising uses the one global threshold the ``reverse-video``
            tool uses, so both report the same blocks on the same page.
        max_regions: rewrite at most this many blocks (0 rewrites none).

    Returns:
        A :class:`Correction`: ``.image``, the corrected bitonal page as a
        new object (a mode-``"1"`` PIL image for PIL input, keeping
        ``info["dpi"]``; a 2-D ``bool`` array, True for ink, for NumPy
        input), ``.blocks``, a list of :class:`Block` named tuples
        ``(left, top, right, bottom)``, right and bottom exclusive, and
        ``.threshold``, the grey level below which a binarised page's
        pixels were ink (None for a bitonal page).

    Raises:
        TypeError: ``image`` is neither a PIL image nor a NumPy array, the
            array's dtype is not bool or uint8, or ``max_regions`` is not
            an integer.
        ValueError: the array is not 2-D, ``max_regions`` is negative, the
            page is larger than 2147483647 pixels a side, or a palette
            image has an index beyond its palette.
        MemoryError: the library could not obtain working memory.

    The interpreter lock is released while the page is converted and
    corrected, so threads can correct different pages at once.
    """
    max_regions = _count(max_regions, "max_regions")
    pil = sys.modules.get("PIL.Image")
    if pil is not None and isinstance(image, pil.Image):
        return _correct_pil(image, max_regions)
    numpy = sys.modules.get("numpy")
    if numpy is not None and isinstance(image, numpy.ndarray):
        return _correct_array(image, max_regions)
    raise TypeError(
        f"image must be a PIL image or a 2-D NumPy array, not {type(image).__name__}")
