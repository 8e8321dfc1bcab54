#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
"""How much the OCRmyPDF plugin changes what OCR reads on scan-like pages.

Draws pages at 300 dpi (A4, 2480 x 3508) with real fonts: a title banner
and a sidebar of white lettering on black, a table under a dark header,
and paragraphs of ordinary black text; then makes them look scanned
(slight skew, blur, uneven paper, noise, JPEG) as greyscale, colour and
bitonal pages. They go into one PDF at 300 dpi, which OCRmyPDF reads
twice, without and with the plugin. The words of each output's text layer
(pdftotext -bbox) that fall on a drawn line are compared with that line's
text: the character error rate is the edit distance over the characters
drawn, for reverse-video lines and ordinary lines apart. The page images
of the outputs are compared with the input's too.

    PYTHONPATH=build/default/python /usr/bin/python3 bench/ocr_quality.py \\
        --pages 9 --jobs 4 --folder build/ocr-quality

takes a few minutes (Tesseract on every page, twice).
"""
from __future__ import annotations

import argparse
import html
import math
import re
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path

import img2pdf
import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

WIDTH, HEIGHT, DPI = 2480, 3508, 300
FONTS = ["/usr/share/fonts/truetype/dejavu/DejaVuSans{}.ttf",
         "/usr/share/fonts/truetype/liberation/LiberationSerif-{}.ttf",
         "/usr/share/fonts/truetype/liberation/LiberationSans-{}.ttf",
         "/usr/share/fonts/truetype/dejavu/DejaVuSerif{}.ttf"]
STYLES = {"DejaVuSans": ("", "-Bold"), "DejaVuSerif": ("", "-Bold"),
          "LiberationSerif": ("Regular", "Bold"), "LiberationSans": ("Regular", "Bold")}
VOCABULARY = """annual report quarterly results revenue growth market share customer
service delivery contract schedule invoice payment balance account summary region
district office manager director committee board meeting minutes agenda approved
budget expenses capital project planning review quality standard safety training
equipment supply inventory warehouse shipping order number total amount percent
change previous current year month week north south east west central national
international policy notice important information contact telephone address
department library research development program analysis statistics population
water energy transport health education public private sector index table figure
section chapter page volume issue edition history science technology industry""".split()


@dataclass
class Line:
    text: str
    box: tuple[int, int, int, int]  # left, top, right, bottom on the drawn page
    reverse: bool
    words: list[tuple[str, float]]  # each word and the x of its centre


def font(path_pattern: str, bold: bool, size: int) -> ImageFont.FreeTypeFont:
    name = Path(path_pattern).name.split("{")[0].rstrip("-")
    regular, heavy = STYLES[name]
    return ImageFont.truetype(path_pattern.format(heavy if bold else regular), size)


def words(rng: np.random.Generator, count: int, capital: bool = True) -> str:
    chosen = [VOCABULARY[i] for i in rng.integers(0, len(VOCABULARY), count)]
    if capital:
        chosen[0] = chosen[0].capitalize()
    return " ".join(chosen)


GROUND = 1  # dark grounds are drawn in this value: scan() makes them textured grey


def draw_page(rng: np.random.Generator, number: int
              ) -> tuple[Image.Image, list[Line], list[tuple[int, int, int, int]]]:
    """A clean page (0 ink, 1 dark ground, 255 paper), its lines and its
    dark grounds."""
    page = Image.new("L", (WIDTH, HEIGHT), 255)
    draw = ImageDraw.Draw(page)
    pattern = FONTS[number % len(FONTS)]
    lines: list[Line] = []
    dark: list[tuple[int, int, int, int]] = []

    def ground(box):
        draw.rectangle(box, fill=GROUND)
        dark.append(box)

    def text(x, y, string, face, fill, reverse):
        draw.text((x, y), string, font=face, fill=fill)
        left, top, right, bottom = draw.textbbox((x, y), string, font=face)
        placed, prefix = [], ""
        for word in string.split():
            start = x + draw.textlength(prefix, font=face)
            placed.append((word, start + draw.textlength(word, font=face) / 2))
            prefix += word + " "
        lines.append(Line(string, (left, top, right, bottom), reverse, placed))
        return bottom

    margin = 170
    # Title banner: white capitals on black.
    banner = font(pattern, True, int(rng.integers(72, 96)))
    ground((margin, 160, WIDTH - margin, 420))
    text(margin + 80, 210, words(rng, 3).upper(), banner, 255, True)
    # Sidebar: a dark column of white lines on the right.
    side_left, side_top = WIDTH - margin - 620, 560
    small = font(pattern, False, 36)
    side_bottom = side_top + 60 + 20 * 62
    ground((side_left, side_top, WIDTH - margin, side_bottom))
    for row in range(20):
        string = words(rng, 3)
        while draw.textlength(string, font=small) > 520:
            string = string.rsplit(" ", 1)[0]
        text(side_left + 45, side_top + 45 + row * 62, string, small, 255, True)
    # Body text and a table to the left of the sidebar.
    body = font(pattern, False, 44)
    heavy = font(pattern, True, 36)
    y = 560
    for paragraph in range(2):
        for row in range(9):
            y = text(margin, y, words(rng, 5, row == 0), body, 0, False) + 26
        y += 50
    # The table: a dark header with white column names, rows below.
    columns = [margin, margin + 520, margin + 1050]
    ground((margin - 20, y, margin + 1540, y + 100))
    for x in columns:
        text(x + 20, y + 30, words(rng, 1).upper(), heavy, 255, True)
    y += 150
    for row in range(8):
        for x in columns:
            text(x + 20, y, words(rng, 2), body, 0, False)
        y += 80
        draw.line((margin - 20, y - 12, margin + 1540, y - 12), fill=0, width=3)
    y += 60
    for row in range(10):
        y = text(margin, y, words(rng, 9, row == 0), body, 0, False) + 26
        if y > HEIGHT - 250:
            break
    return page, lines, dark


def scan(page: Image.Image, rng: np.random.Generator, angle: float, mode: str,
         blur: float, noise: float) -> Image.Image:
    """The page as a scanner gives it: skewed, blurred, on uneven paper
    with noise, its dark grounds a mottled dark grey (printed dark areas
    are rarely solid black); grey, tinted colour, or bitonal."""
    clean = np.asarray(page, dtype=np.float64)
    ink, ground, paper = 30.0, 62.0, 234.0
    level = np.where(clean == GROUND, ground, ink + (paper - ink) * clean / 255.0)
    mottle = Image.fromarray(rng.normal(0.0, 1.0, (HEIGHT // 8, WIDTH // 8)).astype(np.float32),
                             "F").resize((WIDTH, HEIGHT), Image.Resampling.BICUBIC)
    level += np.where(clean == GROUND, 9.0 * np.asarray(mottle), 0.0)
    drawn = Image.fromarray(np.clip(level, 0, 255).astype(np.uint8), "L")
    skewed = drawn.rotate(angle, resample=Image.Resampling.BICUBIC, fillcolor=int(paper))
    grey = np.asarray(skewed.filter(ImageFilter.GaussianBlur(blur)), dtype=np.float64)
    shade = np.linspace(0, 1, WIDTH)[None, :] * 16 + np.linspace(0, 1, HEIGHT)[:, None] * 10
    grey = grey - shade + rng.normal(0.0, noise, grey.shape)
    grey = np.clip(grey, 0, 255).astype(np.uint8)
    if mode == "1":
        return Image.fromarray(grey > 120)  # a bitonal scanner's fixed threshold
    image = Image.fromarray(grey, "L")
    if mode == "RGB":
        tint = np.asarray(image, dtype=np.float64)
        image = Image.fromarray(np.clip(np.stack([tint, tint * 0.97, tint * 0.9], 2), 0,
                                        255).astype(np.uint8), "RGB")
    return image


def edit_distance(a: str, b: str) -> int:
    previous = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        current = [i]
        for j, cb in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1,
                               previous[j - 1] + (ca != cb)))
        previous = current
    return previous[-1]


def text_words(pdf: Path) -> list[list[tuple[float, float, str]]]:
    """Each page's words with their centres in page pixels."""
    run = subprocess.run(["pdftotext", "-bbox", str(pdf), "-"], capture_output=True,
                         text=True, check=True)
    pages = []
    for page in run.stdout.split("<page ")[1:]:
        found = []
        for match in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" '
                                 r'yMax="([\d.]+)">(.*?)</word>', page):
            x0, y0, x1, y1 = (float(match[i]) * DPI / 72 for i in range(1, 5))
            found.append(((x0 + x1) / 2, (y0 + y1) / 2, html.unescape(match[5])))
        pages.append(found)
    return pages


def unskew(words_on_page, angle: float) -> list[tuple[float, float, str]]:
    """Word centres turned back by the page's skew, onto the drawn page."""
    turn = math.radians(angle)
    cx, cy = WIDTH / 2, HEIGHT / 2
    placed = []
    for x, y, word in words_on_page:
        dx, dy = x - cx, y - cy
        # Image.rotate turns counter-clockwise; y grows downwards.
        placed.append((cx + dx * math.cos(turn) - dy * math.sin(turn),
                       cy + dx * math.sin(turn) + dy * math.cos(turn), word))
    return placed


def count_errors(read, lines: list[Line], dark: list[tuple[int, int, int, int]],
                 wrong: dict[bool, list[int]]) -> None:
    """Adds a page's errors to wrong[reverse] = [errors, characters].

    Each drawn word is paired with a word read near it (within a line
    height and a few words' width), pairs of fewest edits first, each read
    word used once: a word's errors are the edits of its pair, or its
    length when it has none. Read words left unpaired count as errors of
    their length, reverse-video when they lie on a dark ground. Pairing by
    place rather than by reading order keeps lines that OCR joins or
    splits from counting as misread when their characters are right.
    """
    pairs = []
    drawn = []
    for line in lines:
        middle = (line.box[1] + line.box[3]) / 2
        reach = 1.2 * (line.box[3] - line.box[1])
        for word, x in line.words:
            index = len(drawn)
            drawn.append((word, line.reverse))
            wrong[line.reverse][1] += len(word)
            for number, (rx, ry, text) in enumerate(read):
                if abs(ry - middle) <= reach and abs(rx - x) <= 300:
                    distance = edit_distance(word, text)
                    if distance < max(len(word), len(text)):
                        pairs.append((distance, index, number))
    pairs.sort()
    paired_drawn, paired_read = set(), set()
    for distance, index, number in pairs:
        if index in paired_drawn or number in paired_read:
            continue
        paired_drawn.add(index)
        paired_read.add(number)
        wrong[drawn[index][1]][0] += distance
    for index, (word, reverse) in enumerate(drawn):
        if index not in paired_drawn:
            wrong[reverse][0] += len(word)
    for number, (rx, ry, text) in enumerate(read):
        if number not in paired_read:
            on_dark = any(l <= rx <= r and t <= ry <= b for l, t, r, b in dark)
            wrong[on_dark][0] += len(text)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--pages", type=int, default=9)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--seed", type=int, default=2026)
    parser.add_argument("--blur", type=float, default=1.5,
                        help="radius of the Gaussian blur in pixels (default 1.5)")
    parser.add_argument("--noise", type=float, default=14.0,
                        help="standard deviation of the grey noise (default 14)")
    parser.add_argument("--folder", type=Path, default=Path("build/ocr-quality"))
    parser.add_argument("--reuse", action="store_true",
                        help="score the OCRmyPDF outputs already in the folder (from a run "
                             "with the same options) instead of running OCRmyPDF again")
    parser.add_argument("--show", action="store_true",
                        help="print every reverse-video line read wrong, and the plugin's log")
    options = parser.parse_args()
    options.folder.mkdir(parents=True, exist_ok=True)
    rng = np.random.default_rng(options.seed)

    pages, angles, modes = [], [], []
    images = []
    for number in range(options.pages):
        clean, lines, dark = draw_page(rng, number)
        angle = float(rng.uniform(-0.8, 0.8))
        mode = ("L", "RGB", "1")[number % 3]
        scanned = scan(clean, rng, angle, mode, options.blur, options.noise)
        path = options.folder / f"page-{number + 1}.{'png' if mode == '1' else 'jpg'}"
        if mode == "1":
            scanned.save(path, dpi=(DPI, DPI))
        else:
            scanned.save(path, quality=75, dpi=(DPI, DPI))
        images.append(str(path))
        pages.append((lines, dark))
        angles.append(angle)
        modes.append(mode)
    source = options.folder / "scans.pdf"
    source.write_bytes(img2pdf.convert(images,
                                       layout_fun=img2pdf.get_fixed_dpi_layout_fun((DPI, DPI))))

    results = {}
    for label, extra in (("OCRmyPDF alone", []),
                         ("with the plugin", ["--plugin", "reverse_video.ocrmypdf_plugin"])):
        output = options.folder / ("plain.pdf" if not extra else "plugin.pdf")
        if not (options.reuse and output.exists()):
            run = subprocess.run([sys.executable, "-m", "ocrmypdf", "--jobs",
                                  str(options.jobs), "--output-type", "pdf", *extra,
                                  str(source), str(output)], capture_output=True, text=True)
            if run.returncode != 0:
                print(run.stderr, file=sys.stderr)
                return 1
            if options.show and extra:
                print("\n".join(l for l in run.stderr.splitlines() if "reverse-video" in l))
        errors = {True: [0, 0], False: [0, 0]}
        by_mode = {mode: [0, 0] for mode in modes}
        for number, (page_words, (lines, dark), angle) in enumerate(
                zip(text_words(output), pages, angles), 1):
            wrong = {True: [0, 0], False: [0, 0]}
            read = unskew(page_words, angle)
            count_errors(read, lines, dark, wrong)
            for reverse in (True, False):
                errors[reverse][0] += wrong[reverse][0]
                errors[reverse][1] += wrong[reverse][1]
            by_mode[modes[number - 1]][0] += wrong[True][0]
            by_mode[modes[number - 1]][1] += wrong[True][1]
            if options.show:
                on_dark = [text for x, y, text in read
                           if any(l <= x <= r and t <= y <= b for l, t, r, b in dark)]
                print(f"{label}, page {number} ({modes[number - 1]}): {wrong[True][0]} of "
                      f"{wrong[True][1]} reverse-video characters wrong; read on dark grounds: "
                      f"{' '.join(on_dark)}")
        results[label] = (errors, output, by_mode)

    def images_of(pdf: Path) -> list[bytes]:
        folder = options.folder / f"images-{pdf.stem}"
        folder.mkdir(exist_ok=True)
        for old in folder.iterdir():
            old.unlink()
        subprocess.run(["pdfimages", "-all", str(pdf), str(folder / "i")], check=True)
        return [p.read_bytes() for p in sorted(folder.iterdir())]

    originals = images_of(source)
    print(f"{options.pages} pages ({', '.join(modes)}), skew {min(angles):+.2f} to "
          f"{max(angles):+.2f} degrees, blur {options.blur}, noise {options.noise}, "
          f"seed {options.seed}")
    print(f"{'':18s} {'reverse-video CER':>18s} {'normal text CER':>16s}  page images")
    for label, (errors, output, by_mode) in results.items():
        reverse = 100 * errors[True][0] / errors[True][1]
        normal = 100 * errors[False][0] / errors[False][1]
        same = "identical" if images_of(output) == originals else "CHANGED"
        modes_text = ", ".join(f"{mode} {100 * wrong / total:.1f}%"
                               for mode, (wrong, total) in by_mode.items())
        print(f"{label:18s} {reverse:17.1f}% {normal:15.1f}%  {same}  "
              f"(reverse-video by page mode: {modes_text})")
    print(f"characters drawn: {errors[True][1]} reverse-video, {errors[False][1]} normal")
    return 0


if __name__ == "__main__":
    sys.exit(main())
