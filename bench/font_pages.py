#!/usr/bin/python3
# SPDX-License-Identifier: BSD-2-Clause
"""Draws A4 pages set in real fonts, with halftoned photos and dark blocks,
degraded the way scans are, and writes them as binary PBM files for
`outline_pages --file` to time.

The benchmark's own pages (page_generator.cpp) draw their letters from
squares and curves; these use the outline fonts of the system, so that
their glyphs have the stems, bowls and serifs of printed text:

  magazine    a bold headline, a photo in error-diffusion dots, two columns
              of 10-point serif text and a dark pull quote in light italics
  report      a dark sidebar of light text, a dark table header over ruled
              rows of figures, and serif text
  letter      a page of 10-point serif text
  largeprint  16-point heavy sans text set close, as large print is
  poster      48-point black sans text above a dark block of it in light
  photos      six photos in error-diffusion dots

Each page is drawn in grey, blurred a little, lit unevenly, given noise and
thresholded at half, so that its edges come out ragged and its dark grounds
speckled. The photos are smooth random fields, the same on every run: every
page comes from a fixed seed.

Needs numpy and PIL (Debian: python3-numpy, python3-pil) and the fonts of
fonts-urw-base35, fonts-dejavu-core and fonts-lato.

Run: /usr/bin/python3 bench/font_pages.py FOLDER [--dpi 300|600] [--page NAME ...]
"""
import argparse
import os
import random
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

FONTS = {
    'serif': '/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf',
    'serif-bold-italic': '/usr/share/fonts/opentype/urw-base35/NimbusRoman-BoldItalic.otf',
    'dejavu': '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf',
    'dejavu-bold': '/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf',
    'black': '/usr/share/fonts/truetype/lato/Lato-Black.ttf',
    'heavy': '/usr/share/fonts/truetype/lato/Lato-Heavy.ttf',
}

SYLLABLES = ['ta', 're', 'con', 'di', 'men', 'sto', 'la', 'pro', 'ver', 'sa', 'no',
             'tion', 'ing', 'al', 'com', 'pe', 'ri', 'ous', 'der', 'ex', 'gra', 'ble',
             'ment', 'un', 'si']


class Page:
    """A grey A4 page at dpi, drawn on in units of the 300-dpi design."""

    def __init__(self, dpi, seed):
        self.dpi = dpi
        self.scale = dpi / 300
        self.random = random.Random(seed)
        self.image = Image.new('L', (self.px(2480), self.px(3508)), 255)
        self.draw = ImageDraw.Draw(self.image)

    def px(self, design):
        """Pixels at this page's dpi for a length of the 300-dpi design."""
        return int(design * self.scale)

    def font(self, name, points):
        return ImageFont.truetype(FONTS[name], int(points * self.dpi / 72))

    def words(self, count):
        out = []
        for _ in range(count):
            word = ''.join(self.random.choice(SYLLABLES)
                           for _ in range(self.random.randint(1, 4)))
            if self.random.random() < 0.08:
                word = word.capitalize()
            if self.random.random() < 0.06:
                word += self.random.choice(',.;')
            out.append(word)
        return out

    def text(self, font, box, shade, leading=1.25):
        """Fills box (x0, y0, x1, y1, in pixels) with lines of words."""
        x0, y0, x1, y1 = box
        y = y0
        while y + font.size < y1:
            line = ''
            for word in self.words(40):
                longer = (line + ' ' + word).strip()
                if self.draw.textlength(longer, font=font) > x1 - x0:
                    break
                line = longer
            self.draw.text((x0, y), line, font=font, fill=shade)
            y += int(font.size * leading)

    def photo(self, x, y, width, height):
        """A smooth random field in error-diffusion dots at (x, y)."""
        coarse = np.array([[self.random.random() for _ in range(12)] for _ in range(9)])
        field = Image.fromarray((coarse * 255).astype(np.uint8)).resize(
            (width, height), Image.BICUBIC)
        grey = np.asarray(field, dtype=np.float32)
        rows, columns = np.mgrid[0:height, 0:width]
        waves = 127 + 120 * np.sin(columns / width * 7) * np.cos(rows / height * 5)
        grey = np.clip(0.6 * grey + 0.4 * waves, 0, 255).astype(np.uint8)
        dots = Image.fromarray(grey).convert('1')  # Floyd-Steinberg
        self.image.paste(dots.convert('L'), (x, y))

    def scanned(self):
        """The page blurred, lit unevenly, noisy and thresholded: 1 bpp."""
        blurred = self.image.filter(ImageFilter.GaussianBlur(0.9 * self.scale))
        grey = np.asarray(blurred, dtype=np.float32)
        height, width = grey.shape
        columns = np.arange(width, dtype=np.float32)[None, :]
        noise = np.random.default_rng(self.random.randrange(1 << 30)).normal(
            0, 18, grey.shape)
        grey = grey * (0.92 + 0.08 * np.cos(columns / width * 3)) + noise
        return Image.fromarray(((grey > 128) * 255).astype(np.uint8)).convert('1')


def magazine(p):
    m = p.px(200)
    p.draw.text((m, m), 'Proconstation dimentary', font=p.font('black', 40), fill=0)
    top = m + int(60 * p.dpi / 72)
    column = (p.image.width - 2 * m - p.px(60)) // 2
    second = m + column + p.px(60)
    body = p.font('serif', 10)
    picture = p.px(1100)
    p.photo(m, top, column, picture)
    p.text(body, (m, top + picture + p.px(40), m + column, p.image.height - m), 0)
    p.text(body, (second, top, second + column, top + p.px(900)), 0)
    quote = top + p.px(950)
    p.draw.rectangle((second, quote, second + column, quote + p.px(700)), fill=20)
    p.text(p.font('serif-bold-italic', 18),
           (second + p.px(60), quote + p.px(60), second + column - p.px(60), quote + p.px(640)),
           235)
    p.text(body, (second, quote + p.px(760), second + column, p.image.height - m), 0)


def report(p):
    m = p.px(200)
    top = m + int(40 * p.dpi / 72)
    p.draw.text((m, m), 'Quarterly sament report', font=p.font('dejavu-bold', 20), fill=0)
    side = p.px(520)
    p.draw.rectangle((m, top, m + side, p.image.height - m), fill=25)
    p.text(p.font('dejavu', 9),
           (m + p.px(40), top + p.px(40), m + side - p.px(40), p.image.height - m - p.px(40)), 230)
    left = m + side + p.px(60)
    right = p.image.width - m
    body = p.font('serif', 10)
    p.text(body, (left, top, right, top + p.px(900)), 0)
    table = top + p.px(960)
    row = p.px(80)
    p.draw.rectangle((left, table, right, table + row), fill=30)
    pitch = (right - left) // 5
    for c in range(5):
        p.draw.text((left + c * pitch + p.px(20), table + p.px(15)), 'Heading %d' % (c + 1),
                    font=p.font('dejavu-bold', 10), fill=235)
    figures = p.font('dejavu', 9)
    for r in range(1, 16):
        y = table + r * row
        p.draw.line((left, y, right, y), fill=0, width=max(1, p.px(3)))
        for c in range(5):
            p.draw.text((left + c * pitch + p.px(20), y + p.px(15)),
                        '%d.%02d' % (p.random.randint(1, 999), p.random.randint(0, 99)),
                        font=figures, fill=0)
    p.text(body, (left, table + 17 * row, right, p.image.height - m), 0)


def letter(p):
    m = p.px(200)
    p.text(p.font('serif', 10), (m, m, p.image.width - m, p.image.height - m), 0)


def largeprint(p):
    m = p.px(150)
    p.text(p.font('heavy', 16), (m, m, p.image.width - m, p.image.height - m), 0,
           leading=1.1)


def poster(p):
    m = p.px(150)
    big = p.font('black', 48)
    half = p.image.height // 2
    p.text(big, (m, m, p.image.width - m, half), 0, leading=1.05)
    p.draw.rectangle((m, half + m, p.image.width - m, p.image.height - m), fill=15)
    p.text(big, (2 * m, half + 2 * m, p.image.width - 2 * m, p.image.height - 2 * m), 240,
           leading=1.05)


def photos(p):
    m = p.px(150)
    width = (p.image.width - 3 * m) // 2
    height = (p.image.height - 4 * m) // 3
    for r in range(3):
        for c in range(2):
            p.photo(m + c * (width + m), m + r * (height + m), width, height)


PAGES = {'magazine': magazine, 'report': report, 'letter': letter,
         'largeprint': largeprint, 'poster': poster, 'photos': photos}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('folder', help='where the PBM files go (made if missing)')
    parser.add_argument('--dpi', type=int, choices=(300, 600), default=300)
    parser.add_argument('--page', action='append', choices=sorted(PAGES),
                        help='a page to draw (default: all of them)')
    args = parser.parse_args()
    missing = [path for path in FONTS.values() if not os.path.exists(path)]
    if missing:
        sys.exit('font_pages: fonts missing (fonts-urw-base35, fonts-dejavu-core, '
                 'fonts-lato): ' + ', '.join(missing))
    os.makedirs(args.folder, exist_ok=True)
    for number, name in enumerate(sorted(PAGES)):
        if args.page and name not in args.page:
            continue
        page = Page(args.dpi, seed=1000 * args.dpi + number)
        PAGES[name](page)
        path = os.path.join(args.folder, '%s-%d.pbm' % (name, args.dpi))
        page.scanned().save(path)
        print(path)


if __name__ == '__main__':
    main()
