# SPDX-License-Identifier: BSD-2-Clause
"""Pages that are not bitonal: the package binarises them as the
reverse-video tool does, so both give the same threshold, the same blocks
and the same corrected pixels on the same file."""
from __future__ import annotations

import json
import os
import re
import subprocess
from pathlib import Path

import numpy as np
import pytest
from PIL import Image

import reverse_video
from conftest import EXAMPLES, ink_of, required_path


def _work() -> Path:
    folder = Path(os.environ.get("REVERSE_TEST_WORK", "/tmp/reverse-video-tests")) / "binarise"
    folder.mkdir(parents=True, exist_ok=True)
    return folder


def _grey() -> np.ndarray:
    with Image.open(EXAMPLES / "grey_page.png") as image:
        return np.asarray(image.convert("L"))


def _scan_like_colour() -> Image.Image:
    """grey_page.png tinted, with a colour gradient: not a plain grey."""
    grey = _grey().astype(np.float64)
    height, width = grey.shape
    ramp = np.linspace(0.0, 1.0, width)[None, :]
    rgb = np.stack([grey * (0.9 + 0.1 * ramp), grey * 0.95, grey * (1.0 - 0.15 * ramp)], axis=2)
    return Image.fromarray(np.clip(rgb, 0, 255).astype(np.uint8), "RGB")


def _alpha(image: Image.Image) -> Image.Image:
    """The image with an alpha channel that fades the left third."""
    alpha = np.full((image.height, image.width), 255, np.uint8)
    alpha[:, : image.width // 3] = np.linspace(90, 255, image.width // 3).astype(np.uint8)
    rgba = image.convert("RGBA" if image.mode != "L" else "LA")
    rgba.putalpha(Image.fromarray(alpha))
    return rgba


def _pages() -> dict[str, tuple[Image.Image, str]]:
    """name: (image, file format the tool reads it from)."""
    colour = _scan_like_colour()
    grey = Image.fromarray(_grey())
    palette_page = colour.quantize(64)
    transparent = palette_page.copy()
    transparent.info["transparency"] = 3
    deep = Image.fromarray((_grey().astype(np.uint16) * 257 + 91).astype(np.uint16))
    return {
        "L.png": (grey, "PNG"),
        "L.pgm": (grey, "PPM"),
        "LA.png": (_alpha(grey), "PNG"),
        "RGB.png": (colour, "PNG"),
        "RGB.jpg": (colour, "JPEG"),
        "RGBA.png": (_alpha(colour), "PNG"),
        "P.png": (palette_page, "PNG"),
        "P-transparency.png": (transparent, "PNG"),
        "I16.tif": (deep, "TIFF"),
        "I16.png": (deep, "PNG"),
        "CMYK.tif": (colour.convert("CMYK"), "TIFF"),
    }


PAGES = _pages()


def _tool(path: Path) -> tuple[list, int, Image.Image]:
    """The tool's blocks, threshold and corrected page for a file."""
    tool = str(required_path("REVERSE_VIDEO_TOOL"))
    output = path.with_suffix(".tool.pbm")
    run = subprocess.run([tool, "--json", str(path), "-o", str(output)],
                         capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    [page] = json.loads(run.stdout)
    threshold = int(re.search(r"grey < (\d+) is ink", run.stderr)[1])
    blocks = [tuple(block[key] for key in ("left", "top", "right", "bottom"))
              for block in page["blocks"]]
    with Image.open(output) as corrected:
        corrected.load()
        return blocks, threshold, corrected


@pytest.mark.parametrize("without_row_table", [False, True], ids=["row table", "tobytes"])
@pytest.mark.parametrize("name", PAGES)
def test_pil_page_is_binarised_as_the_tool_does(monkeypatch, name, without_row_table):
    image, file_format = PAGES[name]
    path = _work() / name
    image.save(path, format=file_format)
    expected_blocks, expected_threshold, expected = _tool(path)
    if without_row_table:
        monkeypatch.setattr(reverse_video, "_pil_row_table", lambda core, table="": None)

    with Image.open(path) as page:
        before = page.tobytes()
        result = reverse_video.correct(page)
        assert page.tobytes() == before

    assert expected_blocks, "the page should have blocks"
    assert (result.blocks, result.threshold) == (expected_blocks, expected_threshold)
    assert result.image.mode == "1"
    assert np.array_equal(ink_of(result.image), ink_of(expected))


def _strided(grey):
    wide = np.zeros((grey.shape[0], 3 * grey.shape[1]), np.uint8)
    wide[:, ::3] = grey
    return wide[:, ::3]


@pytest.mark.parametrize("make", [np.ascontiguousarray, _strided, np.asfortranarray,
                                  lambda a: a[::-1][::-1].copy()[::-1][::-1]],
                         ids=["contiguous", "strided", "fortran", "flipped"])
def test_uint8_array_is_binarised_as_the_tool_does(make):
    grey = make(_grey())
    before = grey.copy()
    path = _work() / "array.png"
    Image.fromarray(np.ascontiguousarray(grey)).save(path)
    expected_blocks, expected_threshold, expected = _tool(path)

    result = reverse_video.correct(grey)

    assert (result.blocks, result.threshold) == (expected_blocks, expected_threshold)
    assert result.image.dtype == np.bool_
    assert np.array_equal(result.image, ink_of(expected))
    assert np.array_equal(grey, before)


@pytest.mark.parametrize("shape", [(0, 0), (0, 9), (4, 0), (1, 1), (3, 70)])
def test_tiny_grey_pages(shape):
    for image in (np.full(shape, 30, np.uint8), Image.new("L", shape[::-1], 30)):
        result = reverse_video.correct(image)
        # No pixel: the tool's fallback, 128. One grey level: 1, no ink.
        assert result.blocks == []
        assert result.threshold == (128 if 0 in shape else 1)


def test_palette_index_beyond_the_palette_is_refused():
    image = Image.new("P", (40, 30), 9)
    image.putpalette([0, 0, 0, 255, 255, 255])  # two entries; 9 lies beyond
    with pytest.raises(ValueError, match="palette index lies beyond the palette"):
        reverse_video.correct(image)

