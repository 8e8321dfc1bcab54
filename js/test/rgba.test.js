// SPDX-License-Identifier: BSD-2-Clause
// RGBA images: binarised as the reverse-video tool binarises them, and
// given back as black-on-white RGBA of the input's kind. Where the tool is
// built (REVERSE_VIDEO_TOOL names it) the package's blocks and pixels are
// compared with the tool's on the same colour page with transparency.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { load } from '../src/index.js';
import {
  SAMPLE_BLOCKS,
  SAMPLE_PBM,
  blankPage,
  drawBanner,
  fill,
  pixel,
  readPbm,
  toRgba,
} from '../tools/sample-pages.js';

const reverse = await load();

// A colour page with a navy banner of cream lettering, grey text, a sky
// ground and some half-transparent pixels: every step of the tool's grey
// conversion has work to do.
function colourPage() {
  const shape = blankPage(360, 240);
  drawBanner(shape, 20, 30, 330, 150);
  for (let x = 30; x < 300; x += 12) fill(shape, x, 190, x + 3, 204);
  const data = new Uint8ClampedArray(shape.width * shape.height * 4);
  for (let y = 0; y < shape.height; y++) {
    for (let x = 0; x < shape.width; x++) {
      const at = 4 * (y * shape.width + x);
      const inBanner = x >= 20 && x < 330 && y >= 30 && y < 150;
      const colour = pixel(shape, x, y)
        ? inBanner ? [20, 30, 90] : [70, 70, 70]
        : inBanner ? [250, 235, 200] : [215, 230, 245];
      data.set(colour, at);
      // Transparency outside the banner: dense specks inside it would
      // break up its dark ground.
      data[at + 3] = !inBanner && (x * 7 + y * 3) % 11 === 0 ? 140 : 255;
    }
  }
  return { data, width: shape.width, height: shape.height };
}

function isBlackOrWhite(data) {
  for (let i = 0; i < data.length; i += 4) {
    const v = data[i];
    if ((v !== 0 && v !== 255) || data[i + 1] !== v || data[i + 2] !== v || data[i + 3] !== 255) {
      return false;
    }
  }
  return true;
}

test('the sample as RGBA gives the blocks the tool prints', () => {
  const { image, blocks } = reverse.correct(toRgba(readPbm(SAMPLE_PBM)));
  assert.deepEqual(blocks, SAMPLE_BLOCKS);
  assert.ok(isBlackOrWhite(image.data));
});

test('the result is RGBA of the input kind, and the input is kept', () => {
  const page = colourPage();
  const before = page.data.slice();
  const clamped = reverse.correct(page);
  assert.deepEqual(page.data, before);
  assert.ok(clamped.image.data instanceof Uint8ClampedArray);
  assert.equal(clamped.image.width, page.width);
  assert.equal(clamped.image.height, page.height);
  assert.deepEqual(clamped.blocks, [{ left: 20, top: 30, right: 330, bottom: 150 }]);
  assert.ok(isBlackOrWhite(clamped.image.data));

  const plain = reverse.correct({ ...page, data: new Uint8Array(page.data) });
  assert.equal(plain.image.data.constructor, Uint8Array);
  assert.deepEqual(Array.from(plain.image.data), Array.from(clamped.image.data));

  // A browser's ImageData comes back as ImageData.
  class ImageData {
    constructor(data, width, height) {
      Object.assign(this, { data, width, height, colorSpace: 'srgb' });
    }
  }
  globalThis.ImageData = ImageData;
  try {
    const result = reverse.correct(new ImageData(page.data, page.width, page.height));
    assert.ok(result.image instanceof ImageData);
    assert.deepEqual(result.blocks, clamped.blocks);
  } finally {
    delete globalThis.ImageData;
  }
});

test('a page too large for one band of RGBA rows gives what the packed page gives', () => {
  // 600 x 700 x 4 bytes is more than one 1 MiB band.
  const packed = blankPage(600, 700);
  drawBanner(packed, 40, 300, 560, 420);
  const fromRgba = reverse.correct(toRgba(packed));
  const fromPacked = reverse.correct(packed);
  assert.deepEqual(fromRgba.blocks, fromPacked.blocks);
  assert.deepEqual(fromRgba.image.data, toRgba(fromPacked.image).data);
});

const tool = process.env.REVERSE_VIDEO_TOOL;
const work = mkdtempSync(join(tmpdir(), 'reverse-video-rgba-'));
after(() => rmSync(work, { recursive: true, force: true }));

test(
  'blocks and pixels equal the tool on the same colour page',
  { skip: tool && existsSync(tool) ? false : 'REVERSE_VIDEO_TOOL names no built reverse-video' },
  () => {
    const page = colourPage();
    const pam = join(work, 'colour.pam');
    const header = `P7\nWIDTH ${page.width}\nHEIGHT ${page.height}\nDEPTH 4\nMAXVAL 255\n` +
      'TUPLTYPE RGB_ALPHA\nENDHDR\n';
    writeFileSync(pam, Buffer.concat([Buffer.from(header, 'latin1'), Buffer.from(page.data)]));
    const corrected = join(work, 'colour.pbm');
    const printed = execFileSync(tool, [pam, '-o', corrected], {
      encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    const toolBlocks = printed.trim().split('\n').filter(Boolean).map((line) => {
      const [left, top, right, bottom] = line.trim().split(/\s+/).map(Number);
      return { left, top, right, bottom };
    });

    const { image, blocks } = reverse.correct(page);
    assert.deepEqual(blocks, toolBlocks);
    assert.ok(blocks.length > 0);
    const toolPage = readPbm(corrected);
    assert.deepEqual(image.data, toRgba(toolPage).data);
  },
);
