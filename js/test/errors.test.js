// SPDX-License-Identifier: BSD-2-Clause
// Bad input is refused before anything runs, with an error that names the
// problem; memory running out is an Error of its own; neither leaves a
// mark on the caller's data or on the next call.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { ReverseVideo, load } from '../src/index.js';
import { SAMPLE_BLOCKS, SAMPLE_PBM, blankPage, drawBanner, readPbm } from '../tools/sample-pages.js';

const reverse = await load();
const good = () => blankPage(20, 3);

test('bad input throws a TypeError or RangeError that names the problem', () => {
  const rgba = { data: new Uint8ClampedArray(24), width: 3, height: 2 };
  const cases = [
    ['no image', () => reverse.correct(), TypeError, /image must be/],
    ['a string', () => reverse.correct('page.png'), TypeError, /image must be/],
    ['neither kind', () => reverse.correct({ width: 1, height: 1 }), TypeError, /neither data/],
    ['bits an array', () => reverse.correct({ ...good(), bits: [0, 0] }), TypeError, /bits must/],
    ['width a string', () => reverse.correct({ ...good(), width: '20' }), TypeError, /width must be a number/],
    ['width negative', () => reverse.correct({ ...good(), width: -1 }), RangeError, /width must be an integer/],
    ['height fractional', () => reverse.correct({ ...good(), height: 2.5 }), RangeError, /height must be an integer/],
    ['stride too small', () => reverse.correct({ ...good(), stride: 2 }), RangeError, /stride 2 is less than the 3 bytes/],
    ['bits too short', () => reverse.correct({ ...good(), height: 4 }), RangeError, /bits holds 9 bytes, but 4 rows of stride 3 are 12/],
    ['bits too long', () => reverse.correct({ ...good(), height: 2 }), RangeError, /bits holds 9 bytes/],
    ['data a plain array', () => reverse.correct({ ...rgba, data: [] }), TypeError, /data must be/],
    ['data the wrong size', () => reverse.correct({ ...rgba, width: 4 }), RangeError, /data holds 24 bytes, but a 4 x 2 RGBA image has 32/],
    ['options not an object', () => reverse.correct(good(), 5), TypeError, /options must be an object/],
    ['an unknown option', () => reverse.correct(good(), { maxregions: 1 }), TypeError, /unknown option "maxregions"/],
    ['maxRegions negative', () => reverse.correct(good(), { maxRegions: -1 }), RangeError, /maxRegions must be an integer/],
    ['maxRegions a string', () => reverse.correct(good(), { maxRegions: '4' }), TypeError, /maxRegions must be a number/],
    ['maxRegions too large', () => reverse.correct(good(), { maxRegions: 2 ** 31 }), RangeError, /maxRegions/],
    ['correctPacked, bits missing', () => reverse.correctPacked(undefined, 1, 1, 1), TypeError, /correctPacked: bits must/],
    ['correctPacked, negative maxRegions', () => reverse.correctPacked(new Uint8Array(1), 1, 1, 1, { maxRegions: -3 }), RangeError, /correctPacked: maxRegions/],
    ['a handle made by new', () => new ReverseVideo(), TypeError, /made by load\(\)/],
  ];
  for (const [name, call, type, message] of cases) {
    assert.throws(call, (error) => {
      assert.ok(error instanceof type, `${name}: ${error.constructor.name} ${error.message}`);
      assert.match(error.message, message, name);
      return true;
    });
  }
});

test('load refuses bad options', async () => {
  await assert.rejects(load({ simd: 'yes' }), { name: 'TypeError', message: /simd must be true or false/ });
  await assert.rejects(load({ memoryLimit: 1000 }), { name: 'RangeError', message: /memoryLimit must be a multiple of 65536/ });
  await assert.rejects(load({ memoryLimit: '1GB' }), { name: 'TypeError', message: /memoryLimit must be a number/ });
  await assert.rejects(load({ wasm: 42 }), { name: 'TypeError', message: /wasm must be a URL/ });
  await assert.rejects(load({ wasm: new URL('./missing.wasm', import.meta.url) }), { code: 'ENOENT' });
});

test('an error leaves the caller bits as they were', () => {
  const page = readPbm(SAMPLE_PBM);
  const before = page.bits.slice();
  assert.throws(() => reverse.correctPacked(page.bits, page.width, page.height, page.stride, { maxRegions: -1 }), RangeError);
  assert.deepEqual(page.bits, before);
});

// 16 MiB is the least memory a module may have: the packed input of a
// 9000 x 9000 page (10 MB) fits, its working mask beside it does not.
test('memory running out throws an Error, changes nothing and spoils no later call', async () => {
  const tight = await load({ memoryLimit: 16 * 1024 * 1024 });
  const big = blankPage(9000, 9000);
  drawBanner(big, 100, 100, 900, 400);
  const before = big.bits.slice();
  for (const call of [
    () => tight.correct(big),
    () => tight.correctPacked(big.bits, big.width, big.height, big.stride),
  ]) {
    assert.throws(call, (error) => {
      assert.equal(error.constructor, Error);
      assert.equal(error.code, 'REVERSE_NO_MEMORY');
      // The library's own result, not the copy into the module.
      assert.match(error.message, /memory ran out correcting a 9000 x 9000 page \(result 4\)/);
      return true;
    });
  }
  assert.deepEqual(big.bits, before);
  assert.deepEqual(tight.correct(readPbm(SAMPLE_PBM)).blocks, SAMPLE_BLOCKS);
  // The same page goes through where memory may grow.
  assert.deepEqual(reverse.correct(big).blocks, [{ left: 100, top: 100, right: 900, bottom: 400 }]);
});

test('memory that a call grew is given back after it', () => {
  const start = 16 * 1024 * 1024;
  reverse.correct(readPbm(SAMPLE_PBM));
  assert.equal(reverse.memoryBytes, start);
  const big = blankPage(6000, 8000);
  drawBanner(big, 50, 50, 700, 300);
  assert.deepEqual(reverse.correct(big).blocks, [{ left: 50, top: 50, right: 700, bottom: 300 }]);
  assert.equal(reverse.memoryBytes, 0);
  assert.deepEqual(reverse.correct(readPbm(SAMPLE_PBM)).blocks, SAMPLE_BLOCKS);
  assert.equal(reverse.memoryBytes, start);
});
