// SPDX-License-Identifier: BSD-2-Clause
// wasm_speed.mjs - what a ReverseVideo call costs in WebAssembly against
// the native call, on the same A4 page (bench/page_generator.cpp, drawn by
// each build), in one run:
//
//   taskset -c 14 node bench/wasm_speed.mjs [--page 300dpi/blocks] [--calls 60]
//       [--rounds 3] [--native build/bench/bench/call_timer]
//       [--wasm build/wasm/bench]
//
// It times, each as the median of --calls calls, in --rounds alternating
// rounds (the figure is the median of the rounds):
//   native     call_timer built natively (the bench preset);
//   wasm       call_timer built to WebAssembly with SIMD, run by this Node
//              (the library's call alone, inside the module);
//   portable   the same without SIMD;
//   inPlace    correctPacked() of the npm package, as a caller sees it:
//              the page copied into the module and back included, each
//              call on a fresh copy of the page (made outside the timing),
//              as call_timer gives ReverseVideo;
//   copying    correct() of the npm package, which also makes the new
//              array it returns.
// and prints each time and its ratio to the native call. The builds' page
// digests must agree. Pin it to one core: timings on a shared core wander.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { cpus, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import { load } from '../js/src/index.js';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const { values } = parseArgs({
  options: {
    page: { type: 'string', default: '300dpi/blocks' },
    calls: { type: 'string', default: '60' },
    rounds: { type: 'string', default: '3' },
    native: { type: 'string', default: join(root, 'build', 'bench', 'bench', 'call_timer') },
    wasm: { type: 'string', default: join(root, 'build', 'wasm', 'bench') },
  },
});
const calls = Number(values.calls);
const rounds = Number(values.rounds);

function digest(bytes) {
  let hash = 0xcbf29ce484222325n;
  for (const byte of bytes) {
    hash ^= BigInt(byte);
    hash = (hash * 0x100000001b3n) & 0xffffffffffffffffn;
  }
  return hash.toString(16).padStart(16, '0');
}

function timer(command, args) {
  return JSON.parse(execFileSync(command[0], [...command.slice(1), ...args], { encoding: 'utf8' }));
}

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

const work = mkdtempSync(join(tmpdir(), 'reverse-video-bench-'));
try {
  const pagePath = join(work, 'page.pbm');
  const args = ['--page', values.page, '--calls', String(calls)];
  const native = [values.native];
  const simd = [process.execPath, join(values.wasm, 'call_timer.js')];
  const portable = [process.execPath, join(values.wasm, 'call_timer_portable.js')];

  const first = timer(native, [...args, '--write-page', pagePath]);
  const file = readFileSync(pagePath);
  const header = /^P4\n(\d+) (\d+)\n/.exec(file.subarray(0, 32).toString('latin1'));
  const width = Number(header[1]);
  const height = Number(header[2]);
  const stride = Math.ceil(width / 8);
  const bits = new Uint8Array(file.subarray(header[0].length));
  if (digest(bits) !== first.digest) throw new Error('the page file does not hold the page timed');

  const reverse = await load({ simd: true });
  // The first calls are not counted: V8 compiles the module's hot
  // functions again, optimised, while they run.
  const warmUp = 5;
  const timeInPlace = () => {
    const times = [];
    const page = new Uint8Array(bits.length);
    let blocks = 0;
    for (let i = 0; i < calls + warmUp; i++) {
      page.set(bits);
      const start = process.hrtime.bigint();
      blocks = reverse.correctPacked(page, width, height, stride).length;
      const stop = process.hrtime.bigint();
      if (i >= warmUp) times.push(Number(stop - start));
    }
    return { medianNs: median(times), blocks };
  };
  const timeCopying = () => {
    const times = [];
    let blocks = 0;
    for (let i = 0; i < calls + warmUp; i++) {
      const start = process.hrtime.bigint();
      blocks = reverse.correct({ bits, width, height, stride }).blocks.length;
      const stop = process.hrtime.bigint();
      if (i >= warmUp) times.push(Number(stop - start));
    }
    return { medianNs: median(times), blocks };
  };

  const figures = { native: [], wasm: [], portable: [], inPlace: [], copying: [] };
  for (let round = 0; round < rounds; round++) {
    const results = {
      native: round === 0 ? first : timer(native, args),
      wasm: timer(simd, args),
      portable: timer(portable, args),
      inPlace: timeInPlace(),
      copying: timeCopying(),
    };
    for (const [name, result] of Object.entries(results)) {
      if (result.digest !== undefined && result.digest !== first.digest) {
        throw new Error(`${name} drew a different page (${result.digest}, native ${first.digest})`);
      }
      if (result.blocks !== first.blocks) {
        throw new Error(`${name} found ${result.blocks} blocks, native ${first.blocks}`);
      }
      figures[name].push(result.medianNs);
    }
  }

  const base = median(figures.native);
  console.log(`${values.page}: ${width} x ${height} pixels, ${first.blocks} blocks, ` +
    `digest ${first.digest}; ${cpus()[0]?.model ?? 'unknown processor'}, Node ${process.version}`);
  console.log(`median of ${rounds} rounds of ${calls} calls each`);
  for (const [name, list] of Object.entries(figures)) {
    const ms = median(list) / 1e6;
    console.log(`  ${name.padEnd(9)} ${ms.toFixed(3).padStart(8)} ms  ${(median(list) / base).toFixed(2)} x native`);
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
