#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
"""What the Python package adds to the library call, on an A4 page at 300
dpi (2480 x 3508) with text and reverse-video blocks.

Times, in one run and interleaved so that they share the machine's noise:
  bare call      ReverseVideo in libReverse through ctypes on packed rows;
  correct_packed the same rows through reverse_video.correct_packed;
  correct(PIL)   reverse_video.correct on the page as a mode-1 PIL image,
                 a new mode-1 image out;
  correct(bool)  the same on a 2-D bool array.
A call that rewrites its input gets a fresh copy before each repetition,
made outside the timed part. Prints the medians and their ratios to the
bare call. With --ocrmypdf it also times the plugin's hook on the page in
the modes OCRmyPDF hands it (1, L, RGB) and one OCRmyPDF run of a PDF of
the page, so the hook's share of OCRmyPDF's time per page can be read.

Run it with the package and the library of one build, pinned to a core
that nothing else uses:

    PYTHONPATH=build/default/python taskset -c 12 /usr/bin/python3 \\
        bench/python_bench.py --library build/default/libReverse.so --ocrmypdf
"""
from __future__ import annotations

import argparse
import ctypes
import io
import os
import platform
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np
from PIL import Image

import reverse_video

WIDTH, HEIGHT = 2480, 3508


def draw_page(seed: int = 7) -> np.ndarray:
    """An A4 300-dpi page, True for ink: lines of 10-point-sized letters
    (strokes 3 pixels thick), a title banner of white letters, a sidebar
    and two dark table headers."""
    rng = np.random.default_rng(seed)
    ink = np.zeros((HEIGHT, WIDTH), dtype=bool)

    def letters(top, left, right, height, value):
        """Letter-like marks in cells of height x 0.6 height along a line."""
        cell = int(height * 0.6)
        x = left
        while x + cell <= right:
            if rng.random() < 0.15:  # a space
                x += cell
                continue
            for _ in range(3):
                if rng.random() < 0.5:  # an upright stroke
                    at = x + int(rng.integers(0, cell - 3))
                    ink[top:top + height, at:at + 3] = value
                else:  # a cross stroke
                    at = top + int(rng.integers(0, height - 3))
                    ink[at:at + 3, x:x + cell - 4] = value
            x += cell + 4

    ink[150:450, 150:2330] = True  # banner, white title letters
    for line in range(2):
        letters(190 + line * 130, 250, 2200, 90, False)
    ink[600:2600, 1850:2330] = True  # sidebar, white text
    for line in range(30):
        letters(640 + line * 64, 1890, 2290, 36, False)
    for line in range(48):  # body text
        top = 600 + line * 60
        if 1500 <= top < 1640 or 2700 <= top < 2840:
            continue
        letters(top, 150, 1750, 36, True)
    for top in (1500, 2700):  # table headers
        ink[top:top + 120, 150:1750] = True
        letters(top + 40, 190, 1700, 40, False)
    return ink


class Library:
    def __init__(self, path: str):
        class Rect(ctypes.Structure):
            _fields_ = [(name, ctypes.c_int32) for name in ("l", "t", "r", "b")]

        class Page(ctypes.Structure):
            _fields_ = [("width", ctypes.c_int32), ("height", ctypes.c_int32),
                        ("reserved1", ctypes.c_ubyte * 8), ("rows", ctypes.c_void_p),
                        ("reserved2", ctypes.c_ubyte * 8), ("maxRegions", ctypes.c_int32),
                        ("regionCount", ctypes.c_int32), ("regions", ctypes.POINTER(Rect))]

        self.dll = ctypes.CDLL(path)
        self.dll.ReverseVideo.argtypes = [ctypes.POINTER(Page)]
        self.regions = (Rect * 64)()
        self.Page = Page

    def page(self, buffer: bytearray, width: int, height: int):
        """The record for rows of buffer, built once (outside the timing)."""
        base = ctypes.addressof((ctypes.c_ubyte * len(buffer)).from_buffer(buffer))
        stride = (width + 7) // 8
        rows = (ctypes.c_void_p * height)(*[base + y * stride for y in range(height)])
        record = self.Page(width=width, height=height, rows=ctypes.addressof(rows),
                           maxRegions=64, regions=self.regions)
        return record, rows

    def call(self, record) -> int:
        assert self.dll.ReverseVideo(ctypes.byref(record)) == 0
        return record.regionCount


def median_times(cases: dict, repetitions: int) -> dict[str, float]:
    """Median seconds of each case; the cases take turns in every round."""
    samples: dict[str, list[float]] = {name: [] for name in cases}
    for _ in range(repetitions):
        for name, (prepare, timed) in cases.items():
            prepare()
            start = time.perf_counter()
            timed()
            samples[name].append(time.perf_counter() - start)
    return {name: statistics.median(values) for name, values in samples.items()}


def machine() -> str:
    try:
        for line in subprocess.run(["lscpu"], capture_output=True, text=True).stdout.splitlines():
            if line.startswith("Model name:"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown processor"


def time_ocrmypdf(ink: np.ndarray, repetitions: int) -> None:
    """The plugin's hook, as OCRmyPDF calls it (drawing into the image), on
    the page in the modes OCRmyPDF rasterises to, against one OCRmyPDF run
    (--jobs 1) of a one-page PDF of the page in that mode, with and without
    the plugin."""
    import img2pdf

    from reverse_video import ocrmypdf_plugin

    bitonal = Image.fromarray(~ink)
    grey = bitonal.convert("L")
    pages = {"1": bitonal, "L": grey, "RGB": grey.convert("RGB")}
    print("\nOCRmyPDF (one run each) and the plugin's hook (median) per page:")
    print(f"  {'mode':4s} {'without':>9s} {'with':>9s} {'hook':>9s} {'hook share':>10s}")
    with tempfile.TemporaryDirectory() as folder:
        for mode, image in pages.items():
            image.info["dpi"] = (300, 300)
            times = []
            for _ in range(repetitions):
                fresh = image.copy()
                start = time.perf_counter()
                ocrmypdf_plugin.correct_ocr_image(fresh, in_place=True)
                times.append(time.perf_counter() - start)
            hook = statistics.median(times)

            png = Path(folder) / f"page-{mode}.png"
            image.save(png, dpi=(300, 300))
            pdf = png.with_suffix(".pdf")
            pdf.write_bytes(img2pdf.convert(str(png)))
            runs = []
            for extra in ([], ["--plugin", "reverse_video.ocrmypdf_plugin"]):
                start = time.perf_counter()
                subprocess.run([sys.executable, "-m", "ocrmypdf", "--jobs", "1",
                                "--output-type", "pdf", *extra, str(pdf),
                                str(Path(folder) / "out.pdf")], check=True, capture_output=True)
                runs.append(time.perf_counter() - start)
            print(f"  {mode:4s} {runs[0]:8.2f}s {runs[1]:8.2f}s {hook * 1e3:7.1f}ms "
                  f"{100 * hook / runs[0]:9.2f}%")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--library", required=True, help="path of libReverse.so")
    parser.add_argument("--repetitions", type=int, default=41)
    parser.add_argument("--ocrmypdf", action="store_true",
                        help="also time the plugin's hook against an OCRmyPDF run")
    options = parser.parse_args()

    ink = draw_page()
    packed = np.packbits(ink, axis=1).tobytes()
    pil = Image.fromarray(~ink)
    library = Library(options.library)

    bare = bytearray(packed)
    record, _rows = library.page(bare, WIDTH, HEIGHT)
    blocks = library.call(record)
    expected = reverse_video.correct(pil).blocks
    assert blocks == len(expected) >= 4, (blocks, expected)
    through = bytearray(packed)

    def refresh(buffer):
        return lambda: buffer.__setitem__(slice(None), packed)

    cases = {
        "bare call": (refresh(bare), lambda: library.call(record)),
        "correct_packed": (refresh(through),
                           lambda: reverse_video.correct_packed(through, WIDTH, HEIGHT)),
        "correct(PIL)": (lambda: None, lambda: reverse_video.correct(pil)),
        "correct(bool)": (lambda: None, lambda: reverse_video.correct(ink)),
    }
    median_times(cases, 3)  # warm-up
    medians = median_times(cases, options.repetitions)

    print(f"machine: {machine()}; {os.cpu_count()} CPUs visible, "
          f"affinity {sorted(os.sched_getaffinity(0))}")
    print(f"page: {WIDTH} x {HEIGHT}, {len(expected)} blocks; "
          f"medians of {options.repetitions} rounds")
    base = medians["bare call"]
    for name, seconds in medians.items():
        print(f"  {name:15s} {seconds * 1e3:8.3f} ms  {seconds / base:5.2f} x the bare call")
    if options.ocrmypdf:
        time_ocrmypdf(ink, 9)
    return 0


if __name__ == "__main__":
    sys.exit(main())
