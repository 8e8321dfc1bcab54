# SPDX-License-Identifier: BSD-2-Clause
"""OCRmyPDF plugin: OCR reads the reverse-video text of scanned pages.

Use it as::

    ocrmypdf --plugin reverse_video.ocrmypdf_plugin in.pdf out.pdf

It implements OCRmyPDF's ``filter_ocr_image`` hook, which changes only the
image sent to Tesseract, never the page the reader sees. On each page it
finds the reverse-video blocks (white lettering on a dark ground) with
:func:`reverse_video.correct` and replaces the pixels of those blocks, and
only those, by their dark-on-light correction in the image's own mode
(drawn into the image OCRmyPDF hands over, which is OCR's alone): on grey
and colour pages in the scan's own levels, each pixel dark or light as
the library's correction has it, in mode 1 the corrected pixels. The
rest of the OCR image is passed on as it came, so Tesseract binarises it as
it would have; the returned image keeps the input's size, mode and
``info`` (OCRmyPDF reads the resolution back from ``info["dpi"]``), so the
text layer lines up with the page. A page without blocks is returned as it
came.

Option: ``--reverse-video-max-regions N`` rewrites at most N blocks a page
(default 64, 0 turns the correction off). Each page's blocks are logged
through OCRmyPDF's logging at info level. The hook runs in OCRmyPDF's
worker processes, so ``--jobs N`` works as usual.
"""
from __future__ import annotations

import argparse
import logging
from typing import Any

from ocrmypdf import hookimpl
from PIL import Image

import reverse_video

log = logging.getLogger(__name__)

DEFAULT_MAX_REGIONS = 64
# The reverse-video tool's limit for --max-regions.
MOST_REGIONS = 1_000_000


def _max_regions(text: str) -> int:
    """argparse type of --reverse-video-max-regions: an integer 0..10^6."""
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not an integer: {text!r}") from None
    if not 0 <= value <= MOST_REGIONS:
        raise argparse.ArgumentTypeError(
            f"must be between 0 and {MOST_REGIONS}, got {value}")
    return value


@hookimpl
def add_options(parser: argparse.ArgumentParser) -> None:
    """Adds --reverse-video-max-regions."""
    group = parser.add_argument_group(
        "Reverse video",
        "Rewrite white-on-black blocks (banners, table headers, sidebars) as "
        "black-on-white in the image sent to OCR (reverse_video plugin)")
    group.add_argument(
        "--reverse-video-max-regions", type=_max_regions, default=DEFAULT_MAX_REGIONS,
        metavar="N",
        help=f"rewrite at most N reverse-video blocks per page (default "
             f"{DEFAULT_MAX_REGIONS}; 0 leaves the OCR image alone)")


def _palette_ends(image: Image.Image) -> tuple[int, int]:
    """The indices of the darkest and the lightest entries of the palette."""
    palette = image.getpalette() or [0, 0, 0, 255, 255, 255]
    entries = [palette[i:i + 3] for i in range(0, len(palette) - 2, 3)]
    light = [299 * r + 587 * g + 114 * b for r, g, b in entries]
    return light.index(min(light)), light.index(max(light))


def _in_mode(bitonal: Image.Image, mode: str, reference: Image.Image) -> Image.Image:
    """A mode-1 image (black ink, white paper) in `mode`: black and white
    in that mode, opaque where it has alpha, the palette's darkest and
    lightest entries in a palette image."""
    if mode == "P":
        dark, light = _palette_ends(reference)
        indices = bitonal.convert("L").point([dark] * 128 + [light] * 128)
        return Image.frombytes("P", bitonal.size, indices.tobytes())
    if mode.startswith("I;16"):
        return bitonal.convert("I").point(lambda value: value * 257).convert(mode)
    return bitonal.convert(mode)


# Modes whose blocks are drawn in the scan's own levels (OCRmyPDF's grey
# and colour rasters), and where a block's ink and paper are put.
_SCAN_LEVEL_MODES = ("L", "RGB")
_INK_LEVEL, _PAPER_LEVEL = 20, 240


def _median(histogram: list[int]) -> int:
    """The median level of a 256-bin histogram (0 for an empty one)."""
    half, seen = (sum(histogram) + 1) // 2, 0
    for level, count in enumerate(histogram):
        seen += count
        if seen >= half and count:
            return level
    return 0


def _draw_in_scan_levels(output: Image.Image, block: tuple[int, int, int, int],
                         original: Image.Image, corrected: Image.Image) -> None:
    """Draws a block of an L or RGB scan into output, each pixel's polarity
    the library's.

    A pixel the library made ink gets the darker of its level and its
    inverse (255 - level), one it made paper the lighter; then each
    channel's levels are stretched so that the block's median ink and
    paper land at 20 and 240. The lettering keeps the scan's grey edges,
    which Tesseract's own binarisation reads better than the global
    threshold's cut, above all on thin strokes. Both steps are one table
    per polarity and channel, applied by Pillow.
    """
    paper = corrected.convert("L")  # 255 where the library put paper
    channels = len(original.getbands())
    on_paper = original.histogram(mask=paper)
    in_all = original.histogram()
    darker = [min(value, 255 - value) for value in range(256)]
    lighter = [255 - level for level in darker]
    ink_table: list[int] = []
    paper_table: list[int] = []
    for channel in range(channels):
        bins = slice(256 * channel, 256 * channel + 256)
        paper_counts = on_paper[bins]
        ink_counts = [all_ - on for all_, on in zip(in_all[bins], paper_counts)]
        # The histograms of the two polarities' levels, for their medians.
        ink_levels, paper_levels = [0] * 256, [0] * 256
        for value in range(256):
            ink_levels[darker[value]] += ink_counts[value]
            paper_levels[lighter[value]] += paper_counts[value]
        dark, light = _median(ink_levels), _median(paper_levels)
        scale = (_PAPER_LEVEL - _INK_LEVEL) / max(light - dark, 1)
        stretched = [min(255, max(0, round(_INK_LEVEL + (level - dark) * scale)))
                     for level in range(256)]
        ink_table += [stretched[level] for level in darker]
        paper_table += [stretched[level] for level in lighter]
    output.paste(original.point(ink_table), block[:2])
    output.paste(original.point(paper_table), block[:2], paper)


def correct_ocr_image(image: Image.Image, max_regions: int = DEFAULT_MAX_REGIONS,
                      in_place: bool = False
                      ) -> tuple[Image.Image, list[reverse_video.Block]]:
    """The OCR image with its reverse-video blocks corrected, and the blocks.

    Only the blocks' pixels differ from ``image``; the result has its size,
    mode and ``info``. A block is drawn from the library's corrected
    pixels: in mode 1 as they are, in L and RGB in the scan's own levels
    (see :func:`_draw_in_scan_levels`), in other modes in the mode's black and
    white. Without blocks, ``image`` itself is returned. With
    ``in_place`` the blocks are drawn into ``image`` itself, which is then
    returned (the hook does so: OCRmyPDF's OCR image is its own to change,
    and a copy of a colour page costs more than the correction); else
    ``image`` is not modified.
    """
    result = reverse_video.correct(image, max_regions)
    if not result.blocks:
        return image, []
    output = image if in_place else image.copy()  # a copy has the same info
    for block in result.blocks:
        content = result.image.crop(block)
        if image.mode in _SCAN_LEVEL_MODES:
            _draw_in_scan_levels(output, block, image.crop(block), content)
            continue
        if image.mode != "1":
            content = _in_mode(content, image.mode, image)
        output.paste(content, block[:2])
    return output, result.blocks


@hookimpl
def filter_ocr_image(page: Any, image: Image.Image) -> Image.Image:
    """Corrects the reverse-video blocks of the image OCR is about to read."""
    max_regions = getattr(page.options, "reverse_video_max_regions", DEFAULT_MAX_REGIONS)
    number = page.pageno + 1
    try:
        output, blocks = correct_ocr_image(image, max_regions, in_place=True)
    except (TypeError, ValueError, MemoryError) as error:
        # The page is still read, as it would have been without the plugin.
        log.warning("page %d: reverse-video correction skipped: %s", number, error)
        return image
    if blocks:
        log.info("page %d: %d reverse-video block%s rewritten for OCR (left top right "
                 "bottom): %s", number, len(blocks), "" if len(blocks) == 1 else "s",
                 "; ".join("%d %d %d %d" % block for block in blocks))
    else:
        log.info("page %d: no reverse-video block", number)
    return output
