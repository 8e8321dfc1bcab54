// SPDX-License-Identifier: BSD-2-Clause
// Packed pages through both builds of the module (with SIMD and without):
// the blocks found, what is rewritten and what is left alone.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { load } from '../src/index.js';
import {
  SAMPLE_BLOCKS,
  SAMPLE_PBM,
  blankPage,
  drawBanner,
  fill,
  pixel,
  readPbm,
} from '../tools/sample-pages.js';

// A banner, a solid decoy too small to count and thin text.
function scene(stride) {
  const page = blankPage(420, 300, stride);
  drawBanner(page, 20, 30, 350, 150);
  fill(page, 360, 200, 410, 260);
  for (let x = 30; x < 300; x += 12) fill(page, x, 220, x + 3, 232);
  return page;
}

for (const simd of [true, false]) {
  describe(simd ? 'with SIMD' : 'portable', async () => {
    const reverse = await load({ simd });

    test('runs the build asked for', () => {
      assert.equal(reverse.simd, simd);
    });

    test('the sample gives the blocks the tool prints, and the input is kept', () => {
      const page = readPbm(SAMPLE_PBM);
      const before = page.bits.slice();
      const { image, blocks } = reverse.correct(page);
      assert.deepEqual(blocks, SAMPLE_BLOCKS);
      assert.deepEqual(page.bits, before);
      assert.equal(image.width, page.width);
      assert.equal(image.height, page.height);
      assert.equal(image.stride, page.stride);
      assert.notDeepEqual(image.bits, before);
    });

    test('a banner is rewritten dark-on-light; the rest of the page is not touched', () => {
      const page = scene();
      const { image, blocks } = reverse.correct(page);
      assert.deepEqual(blocks, [{ left: 20, top: 30, right: 350, bottom: 150 }]);
      let inkInside = 0;
      for (let y = 0; y < page.height; y++) {
        for (let x = 0; x < page.width; x++) {
          const inside = x >= 20 && x < 350 && y >= 30 && y < 150;
          if (inside) inkInside += pixel(image, x, y);
          else assert.equal(pixel(image, x, y), pixel(page, x, y), `pixel ${x},${y}`);
        }
      }
      // The ground is paper now; the former paper strokes are the ink.
      const area = 330 * 120;
      assert.ok(inkInside > 0 && inkInside < area * 0.4, `${inkInside} of ${area} ink`);
    });

    test('a wider stride gives the same pixels and keeps the padding bytes', () => {
      const tight = reverse.correct(scene());
      const wide = scene(64);
      for (let y = 0; y < wide.height; y++) wide.bits.fill(0xa5, y * 64 + 53, y * 64 + 64);
      const result = reverse.correct(wide);
      assert.deepEqual(result.blocks, tight.blocks);
      for (let y = 0; y < wide.height; y++) {
        const row = result.image.bits.subarray(y * 64, y * 64 + 64);
        assert.deepEqual(row.subarray(0, 53), tight.image.bits.subarray(y * 53, y * 53 + 53));
        assert.ok(row.subarray(53).every((byte) => byte === 0xa5), `padding of row ${y}`);
      }
    });

    test('correctPacked rewrites the caller bits as correct returns them', () => {
      const page = readPbm(SAMPLE_PBM);
      const expected = reverse.correct(page);
      const blocks = reverse.correctPacked(page.bits, page.width, page.height, page.stride);
      assert.deepEqual(blocks, expected.blocks);
      assert.deepEqual(page.bits, expected.image.bits);
    });

    test('maxRegions limits the blocks rewritten, in the order found', () => {
      const page = readPbm(SAMPLE_PBM);
      const none = reverse.correct(page, { maxRegions: 0 });
      assert.deepEqual(none.blocks, []);
      assert.deepEqual(none.image.bits, page.bits);
      const one = reverse.correct(page, { maxRegions: 1 });
      assert.deepEqual(one.blocks, SAMPLE_BLOCKS.slice(0, 1));
      const many = reverse.correct(page, { maxRegions: 2147483647 });
      assert.deepEqual(many.blocks, SAMPLE_BLOCKS);
    });

    test('empty pages are pages', () => {
      for (const [width, height] of [[0, 0], [0, 5], [7, 0], [1, 1]]) {
        const { image, blocks } = reverse.correct(blankPage(width, height));
        assert.deepEqual(blocks, []);
        assert.equal(image.bits.length, Math.ceil(width / 8) * height);
      }
    });
  });
}

test('both builds give the same bytes', async () => {
  const [simd, portable] = await Promise.all([load({ simd: true }), load({ simd: false })]);
  for (const page of [readPbm(SAMPLE_PBM), scene()]) {
    assert.deepEqual(simd.correct(page), portable.correct(page));
  }
});
