// SPDX-License-Identifier: BSD-2-Clause
// sample-pages.js - pages for the package's tests: the repository's sample
// (a binary PBM file) and pages drawn here with known blocks.
import { readFileSync } from 'node:fs';

export const SAMPLE_PBM = new URL('../../examples/sample.pbm', import.meta.url);
export const SAMPLE_PNG = new URL('../../examples/pictures/sample.png', import.meta.url);
// What `reverse-video examples/sample.pbm` prints, as blocks.
export const SAMPLE_BLOCKS = [
  { left: 20, top: 20, right: 980, bottom: 110 },
  { left: 760, top: 130, right: 960, bottom: 660 },
  { left: 40, top: 210, right: 700, bottom: 270 },
];

/** A binary PBM (P4) file as a packed page; stride is the file's row size. */
export function readPbm(url) {
  const file = readFileSync(url);
  const header = /^P4\s+(?:#[^\n]*\n\s*)*(\d+)\s+(?:#[^\n]*\n\s*)*(\d+)\s/.exec(
    file.subarray(0, 256).toString('latin1'),
  );
  if (!header) throw new Error(`${url} is not a binary PBM file`);
  const width = Number(header[1]);
  const height = Number(header[2]);
  const stride = Math.ceil(width / 8);
  const bits = new Uint8Array(file.subarray(header[0].length, header[0].length + stride * height));
  return { bits, width, height, stride };
}

/** A white page with the given stride (default: the tightest). */
export function blankPage(width, height, stride = Math.ceil(width / 8)) {
  return { bits: new Uint8Array(stride * height), width, height, stride };
}

/** Sets (ink) or clears the pixels of columns x0..x1 - 1, rows y0..y1 - 1. */
export function fill(page, x0, y0, x1, y1, ink = true) {
  for (let y = y0; y < y1; y++) {
    for (let x = x0; x < x1; x++) {
      const at = y * page.stride + (x >> 3);
      const bit = 0x80 >> (x & 7);
      page.bits[at] = ink ? page.bits[at] | bit : page.bits[at] & ~bit;
    }
  }
}

/** A reverse-video banner: solid ink with rows of paper strokes (lettering). */
export function drawBanner(page, x0, y0, x1, y1) {
  fill(page, x0, y0, x1, y1, true);
  for (let y = y0 + 15; y + 6 < y1 - 15; y += 14) {
    for (let x = x0 + 15; x + 4 < x1 - 15; x += 9) fill(page, x, y, x + 4, y + 6, false);
  }
}

/** The pixel at (x, y): 1 ink, 0 paper. */
export function pixel(page, x, y) {
  return (page.bits[y * page.stride + (x >> 3)] >> (7 - (x & 7))) & 1;
}

/** The packed page drawn as opaque RGBA (ink black, paper white). */
export function toRgba(page, DataType = Uint8ClampedArray) {
  const data = new DataType(page.width * page.height * 4);
  for (let y = 0; y < page.height; y++) {
    for (let x = 0; x < page.width; x++) {
      const value = pixel(page, x, y) ? 0 : 255;
      const at = 4 * (y * page.width + x);
      data[at] = data[at + 1] = data[at + 2] = value;
      data[at + 3] = 255;
    }
  }
  return { data, width: page.width, height: page.height };
}
