# SPDX-License-Identifier: BSD-2-Clause
"""correct() and correct_packed() give the C library's bytes and blocks for
every kind of input they take, and leave the caller's objects alone."""
from __future__ import annotations

import mmap

import numpy as np
import pytest
from PIL import Image

import reverse_video
from conftest import EXAMPLES, ink_of

SAMPLE = EXAMPLES / "sample.pbm"


def test_the_pages_have_blocks(clib, page):
    # Guards the tests below against comparing pages on which nothing happens.
    if page.name != "noisy_437":
        assert clib.correct_ink(ink_of(page.image))[1]


def _pil_fast(image):
    return image


def _bool_array(image):
    return ink_of(image)


def _bool_strided(image):
    # Every other column of a wider array: a view whose pixels are 2 bytes apart.
    ink = ink_of(image)
    wide = np.zeros((ink.shape[0], 2 * ink.shape[1]), dtype=bool)
    wide[:, ::2] = ink
    return wide[:, ::2]


def _bool_fortran(image):
    return np.asfortranarray(ink_of(image))


def _bool_flipped(image):
    # Negative strides on both axes, the same page in the end.
    return np.ascontiguousarray(ink_of(image)[::-1, ::-1])[::-1, ::-1]


@pytest.mark.parametrize("make_input", [_pil_fast, _bool_array, _bool_strided,
                                        _bool_fortran, _bool_flipped])
def test_correct_matches_the_library(clib, page, make_input):
    image = make_input(page.image)
    before = image.copy()
    expected_ink, expected_blocks = clib.correct_ink(ink_of(page.image))

    result = reverse_video.correct(image)

    assert result.blocks == expected_blocks
    assert all(isinstance(block, reverse_video.Block) for block in result.blocks)
    if isinstance(image, Image.Image):
        assert result.image.mode == "1" and result.image.size == image.size
        assert np.array_equal(ink_of(result.image), expected_ink)
        assert image.tobytes() == before.tobytes()
    else:
        assert result.image.dtype == np.bool_ and result.image.shape == image.shape
        assert np.array_equal(result.image, expected_ink)
        assert np.array_equal(image, before)
    assert result.image is not image


def test_pil_without_row_table_gives_the_same(monkeypatch, clib, page):
    # A Pillow that does not show its row table is served through bytes.
    monkeypatch.setattr(reverse_video, "_pil_row_table", lambda core: None)
    expected_ink, expected_blocks = clib.correct_ink(ink_of(page.image))
    result = reverse_video.correct(page.image)
    assert result.blocks == expected_blocks
    assert np.array_equal(ink_of(result.image), expected_ink)


@pytest.mark.parametrize("max_regions", [0, 1, 2])
def test_max_regions_is_the_records(clib, max_regions):
    image = Image.open(SAMPLE)
    expected_ink, expected_blocks = clib.correct_ink(ink_of(image), max_regions)
    result = reverse_video.correct(image, max_regions=max_regions)
    assert result.blocks == expected_blocks and len(expected_blocks) == max_regions
    assert np.array_equal(ink_of(result.image), expected_ink)


def test_result_keeps_resolution_and_blocks_crop():
    image = Image.open(SAMPLE)
    image.info["dpi"] = (300, 300)
    result = reverse_video.correct(image)
    assert result.image.info["dpi"] == (300, 300)
    block = result.blocks[0]
    assert result.image.crop(block).size == (block.width, block.height)
    assert block == (block.left, block.top, block.right, block.bottom)


@pytest.mark.parametrize("shape", [(0, 0), (0, 17), (5, 0), (1, 1), (3, 9)])
def test_tiny_and_empty_pages(clib, shape):
    ink = np.ones(shape, dtype=bool)
    result = reverse_video.correct(ink)
    expected_ink, expected_blocks = clib.correct_ink(ink)
    assert result.blocks == expected_blocks == []
    assert np.array_equal(result.image, expected_ink)
    if shape[0] and shape[1]:
        pil = reverse_video.correct(Image.fromarray(~ink))
        assert pil.image.size == (shape[1], shape[0]) and pil.blocks == []


def _packed(page, stride, spare):
    """The page as packed ink rows of `stride` bytes, the bits after each
    row's last pixel and the padding bytes set to `spare`."""
    ink = ink_of(page.image)
    height, width = ink.shape
    rows = np.packbits(ink, axis=1)
    data = np.full((height, stride), spare, dtype=np.uint8)
    data[:, :rows.shape[1]] = rows
    if width % 8:
        data[:, rows.shape[1] - 1] |= np.uint8(spare & (0xFF >> (width % 8)))
    return data, width, height


def _as_bytearray(data):
    return bytearray(data.tobytes())


def _as_numpy(data):
    return data.copy()


def _as_memoryview(data):
    return memoryview(bytearray(data.tobytes()))


def _as_mmap(data):
    area = mmap.mmap(-1, data.nbytes)
    area.write(data.tobytes())
    return area


@pytest.mark.parametrize("kind", [_as_bytearray, _as_numpy, _as_memoryview, _as_mmap])
@pytest.mark.parametrize("extra, spare", [(0, 0x00), (0, 0xFF), (3, 0xA5), (8, 0xFF)])
def test_correct_packed_matches_the_library(clib, page, kind, extra, spare):
    data, width, height = _packed(page, (page.image.size[0] + 7) // 8 + extra, spare)
    stride = data.shape[1]
    buffer = kind(data)
    expected, expected_blocks = clib.correct(data.tobytes(), width, height, stride)

    blocks = reverse_video.correct_packed(buffer, width, height,
                                          stride=None if extra == 0 else stride)

    assert blocks == expected_blocks
    assert bytes(buffer) == expected
    # Spare bits and padding come back as they went in.
    rows = np.frombuffer(expected, np.uint8).reshape(data.shape)
    assert np.array_equal(rows[:, (width + 7) // 8:], data[:, (width + 7) // 8:])
    if width % 8:
        mask = np.uint8(0xFF >> (width % 8))
        last = (width + 7) // 8 - 1
        assert np.array_equal(rows[:, last] & mask, data[:, last] & mask)


def test_correct_packed_takes_a_longer_buffer(clib, page):
    data, width, height = _packed(page, (page.image.size[0] + 7) // 8, 0)
    buffer = bytearray(data.tobytes() + b"\x77" * 5)
    expected, expected_blocks = clib.correct(data.tobytes(), width, height, data.shape[1])
    assert reverse_video.correct_packed(buffer, width, height) == expected_blocks
    assert bytes(buffer) == expected + b"\x77" * 5


@pytest.mark.parametrize("width", [1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 48, 49, 63, 64, 65,
                                   95, 96, 97, 131])
def test_every_row_length_packs_and_unpacks_exactly(clib, width):
    # Rows of 32-, 16- and 1-pixel steps and their tails; a dark block on
    # wider pages, so that some pixels change.
    rng = np.random.default_rng(width)
    ink = rng.random((140, width)) < 0.5
    if width > 60:
        ink[5:135, 3:width - 3] = rng.random((130, width - 6)) < 0.97
    expected_ink, expected_blocks = clib.correct_ink(ink)
    for image, as_ink in ((ink, lambda a: a), (Image.fromarray(~ink), ink_of)):
        result = reverse_video.correct(image)
        assert result.blocks == expected_blocks
        assert np.array_equal(as_ink(result.image), expected_ink)
