# SPDX-License-Identifier: BSD-2-Clause
"""The OCRmyPDF plugin: the OCR image it returns, in process, and the real
ocrmypdf run end to end on PDFs made from the project's pages."""
from __future__ import annotations

import os
import re
import subprocess
import sys
from pathlib import Path
from types import SimpleNamespace

import img2pdf
import numpy as np
import pytest
from PIL import Image

import reverse_video
from reverse_video import ocrmypdf_plugin
from conftest import EXAMPLES

PLUGIN = "reverse_video.ocrmypdf_plugin"


def _grey_page() -> Image.Image:
    """examples/grey_page.png: grey, scan-like, with a dark banner and box."""
    with Image.open(EXAMPLES / "grey_page.png") as image:
        image.load()
        image.info["dpi"] = (300, 300)
        return image


def _page_in(mode: str) -> Image.Image:
    grey = _grey_page()
    if mode == "P":
        page = grey.convert("RGB").quantize(16)
    elif mode == "1":
        page = grey.convert("1", dither=Image.Dither.NONE)
    else:
        page = grey.convert(mode)
    page.info = dict(grey.info)
    return page


def _inside(blocks, shape):
    inside = np.zeros(shape, dtype=bool)
    for left, top, right, bottom in blocks:
        inside[top:bottom, left:right] = True
    return inside


@pytest.mark.parametrize("mode", ["1", "L", "RGB", "RGBA", "P"])
def test_only_the_blocks_change_in_the_images_own_mode(mode):
    image = _page_in(mode)
    before = image.tobytes()

    output, blocks = ocrmypdf_plugin.correct_ocr_image(image)

    assert blocks and blocks == reverse_video.correct(image).blocks
    assert image.tobytes() == before
    assert (output.mode, output.size, output.info) == (image.mode, image.size, image.info)
    old, new = np.asarray(image), np.asarray(output)
    inside = _inside(blocks, old.shape[:2])
    assert np.array_equal(old[~inside], new[~inside])
    # Inside, the corrected page: in L and RGB in the scan's levels, ink
    # dark and paper light; in the other modes in their black and white.
    ink = ~np.asarray(reverse_video.correct(image).image)
    if mode in ("L", "RGB"):
        luminance = np.asarray(output.convert("L"), dtype=int)
        assert ((luminance < 128) == ink)[inside].mean() > 0.99
        assert (luminance[inside & ink] < 128).all()
    else:
        black, white = _black_and_white(image)
        assert (new[inside & ink] == black).all()
        assert (new[inside & ~ink] == white).all()


def _black_and_white(image):
    """Black and white in the image's mode: for a palette image, the indices
    of its darkest and lightest entries (the first of equals)."""
    if image.mode == "P":
        light = np.array(image.getpalette()).reshape(-1, 3) @ [299, 587, 114]
        return light.argmin(), light.argmax()
    pair = np.asarray(Image.frombytes("1", (2, 1), b"\x40").convert(image.mode))
    return pair[0, 0], pair[0, 1]


def test_the_hook_draws_into_ocrmypdfs_image():
    image = _page_in("L")
    expected, blocks = ocrmypdf_plugin.correct_ocr_image(image)
    page = SimpleNamespace(pageno=0, options=SimpleNamespace(reverse_video_max_regions=64))
    assert ocrmypdf_plugin.filter_ocr_image(page, image) is image
    assert image.tobytes() == expected.tobytes() and image.info == expected.info


def test_a_page_without_blocks_comes_back_as_it_came():
    image = Image.new("L", (300, 200), 250)
    page = SimpleNamespace(pageno=0, options=SimpleNamespace(reverse_video_max_regions=64))
    assert ocrmypdf_plugin.filter_ocr_image(page, image) is image


def test_max_regions_option_is_used():
    image = _page_in("L")
    page = SimpleNamespace(pageno=2, options=SimpleNamespace(reverse_video_max_regions=0))
    assert ocrmypdf_plugin.filter_ocr_image(page, image) is image


# --- the real ocrmypdf ---------------------------------------------------

def _work(name: str) -> Path:
    root = Path(os.environ.get("REVERSE_TEST_WORK", "/tmp/reverse-video-tests"))
    folder = root / "plugin" / name
    if folder.exists():
        for item in sorted(folder.rglob("*"), reverse=True):
            item.rmdir() if item.is_dir() else item.unlink()
    folder.mkdir(parents=True, exist_ok=True)
    return folder


def _pdf(images: list[Path], path: Path) -> Path:
    """A PDF of the images, one a page, each at 300 dpi (as img2pdf embeds
    them, without re-encoding)."""
    path.write_bytes(img2pdf.convert([str(image) for image in images],
                                     layout_fun=img2pdf.get_fixed_dpi_layout_fun((300, 300))))
    return path


def _ocrmypdf(*arguments: str, cwd: Path) -> str:
    """Runs ocrmypdf with this interpreter; its log (standard error)."""
    environment = dict(os.environ, TMPDIR=str(cwd))
    run = subprocess.run([sys.executable, "-m", "ocrmypdf", *arguments], cwd=cwd,
                         env=environment, capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    return run.stderr


def _text(pdf: Path) -> str:
    return subprocess.run(["pdftotext", str(pdf), "-"], capture_output=True, text=True,
                          check=True).stdout


def _images(pdf: Path, folder: Path) -> list[bytes]:
    """The page images of a PDF, each as its stream's bytes (pdfimages -all
    writes JPEG, CCITT and the like as they are stored, others as PNG)."""
    folder.mkdir()
    subprocess.run(["pdfimages", "-all", str(pdf), str(folder / "image")], check=True)
    return [path.read_bytes() for path in sorted(folder.iterdir())]


def _pixels(pdf: Path, folder: Path) -> list[tuple[str, tuple[int, int], bytes]]:
    """The page images of a PDF, decoded: OCRmyPDF's PDF/A output stores
    them anew (Ghostscript), so only their pixels can be compared."""
    folder.mkdir()
    subprocess.run(["pdfimages", "-png", str(pdf), str(folder / "image")], check=True)
    pixels = []
    for path in sorted(folder.iterdir()):
        with Image.open(path) as image:
            pixels.append((image.mode, image.size, image.tobytes()))
    return pixels


def _logged_blocks(log: str) -> dict[int, list[tuple[int, ...]]]:
    pages = {}
    for number, text in re.findall(r"page (\d+): \d+ reverse-video blocks? rewritten for "
                                   r"OCR \(left top right bottom\): (.*)", log):
        pages[int(number)] = [tuple(map(int, rect.split())) for rect in text.split("; ")]
    return pages


def test_ocr_reads_the_banner_and_the_page_stays_as_it_was():
    work = _work("banner")
    source = _pdf([EXAMPLES / "ocr_page.png"], work / "in.pdf")
    # A plain PDF output keeps the page's image stream as it was.
    log = _ocrmypdf("--plugin", PLUGIN, "--output-type", "pdf", str(source), "out.pdf",
                    cwd=work)

    assert "HARVEST" in _text(work / "out.pdf")
    assert _logged_blocks(log) == {1: [(40, 40, 1060, 230)]}
    originals = _images(source, work / "before")
    assert originals and _images(work / "out.pdf", work / "after") == originals


def test_two_pages_with_two_jobs_and_forced_ocr():
    work = _work("two_pages")
    source = _pdf([EXAMPLES / "ocr_page.png", EXAMPLES / "sample.pbm"], work / "in.pdf")
    log = _ocrmypdf("--plugin", PLUGIN, "--jobs", "2", "--force-ocr",
                    "--reverse-video-max-regions", "2", str(source), "out.pdf", cwd=work)

    assert "HARVEST" in _text(work / "out.pdf")
    sample = reverse_video.correct(Image.open(EXAMPLES / "sample.pbm"), max_regions=2)
    assert _logged_blocks(log) == {1: [(40, 40, 1060, 230)], 2: sample.blocks}
    assert _pixels(work / "out.pdf", work / "after") == _pixels(source, work / "before")


def test_grey_page_changes_only_inside_the_blocks():
    work = _work("grey")
    source = _pdf([EXAMPLES / "grey_page.png"], work / "in.pdf")
    log = _ocrmypdf("--plugin", PLUGIN, "--keep-temporary-files", str(source), "out.pdf",
                    cwd=work)

    blocks = _logged_blocks(log)[1]
    [kept] = list(work.glob("ocrmypdf.io.*"))
    with Image.open(kept / "000001_rasterize.png") as rasterized, \
            Image.open(kept / "000001_ocr.png") as ocr:
        assert (ocr.mode, ocr.size) == (rasterized.mode, rasterized.size) == ("L", (800, 500))
        before, after = np.asarray(rasterized), np.asarray(ocr)
    inside = _inside(blocks, before.shape)
    assert np.array_equal(before[~inside], after[~inside])
    # Inside, the dark grounds have turned light: the blocks are corrected.
    assert before[inside].mean() < 128 < after[inside].mean()
    assert _pixels(work / "out.pdf", work / "after") == _pixels(source, work / "before")
