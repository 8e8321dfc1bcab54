// SPDX-License-Identifier: BSD-2-Clause
// ocr_page.mjs - reverse-video in front of tesseract.js, in Node: reads a
// PNG page, corrects it with the library (compiled to WebAssembly) and
// recognises the corrected page with tesseract.js, with the English model
// from a local folder, so that nothing is fetched:
//
//   node ocr_page.mjs [--show-uncorrected] [--lang-path DIR] PAGE.png
//
// DIR holds eng.traineddata (default: TESSDATA_PREFIX, else Debian's
// /usr/share/tesseract-ocr/5/tessdata from tesseract-ocr-eng).
// --show-uncorrected first prints what tesseract.js reads on the page as
// it was. The text goes to standard output under "== uncorrected page =="
// and "== corrected page ==", the blocks rewritten to standard error.
import { readFileSync } from 'node:fs';
import { parseArgs } from 'node:util';

import { PNG } from 'pngjs';
import { load } from 'reverse-video';
import { createWorker } from 'tesseract.js';

const DEBIAN_TESSDATA = '/usr/share/tesseract-ocr/5/tessdata';

/** The page as RGBA pixels, whatever the PNG's own layout. */
export function readPng(path) {
  const { data, width, height } = PNG.sync.read(readFileSync(path));
  return { data: new Uint8ClampedArray(data.buffer, data.byteOffset, data.length), width, height };
}

/** RGBA pixels as a PNG file's bytes, which tesseract.js decodes itself. */
export function encodePng({ data, width, height }) {
  const png = new PNG({ width, height });
  png.data = Buffer.from(data.buffer, data.byteOffset, data.length);
  return PNG.sync.write(png);
}

/**
 * Reads the page at path with tesseract.js, corrected by reverse-video first.
 * Returns { corrected, uncorrected (when asked), blocks }.
 */
export async function readPage(path, { langPath = defaultLangPath(), uncorrected = false } = {}) {
  const page = readPng(path);
  const reverse = await load();
  const { image, blocks } = reverse.correct(page);
  // cacheMethod 'none': the model is read from langPath and nowhere
  // written; gzip false: Debian's file is not compressed.
  const worker = await createWorker('eng', 1, { langPath, gzip: false, cacheMethod: 'none' });
  try {
    const text = {};
    if (uncorrected) text.uncorrected = (await worker.recognize(readFileSync(path))).data.text;
    text.corrected = (await worker.recognize(encodePng(image))).data.text;
    return { ...text, blocks };
  } finally {
    await worker.terminate();
  }
}

export function defaultLangPath() {
  return process.env.TESSDATA_PREFIX || DEBIAN_TESSDATA;
}

if (import.meta.url === new URL(process.argv[1], 'file:').href) {
  const { values, positionals } = parseArgs({
    allowPositionals: true,
    options: {
      'show-uncorrected': { type: 'boolean' },
      'lang-path': { type: 'string' },
    },
  });
  if (positionals.length !== 1) {
    console.error('usage: node ocr_page.mjs [--show-uncorrected] [--lang-path DIR] PAGE.png');
    process.exit(2);
  }
  const result = await readPage(positionals[0], {
    langPath: values['lang-path'] ?? defaultLangPath(),
    uncorrected: values['show-uncorrected'] ?? false,
  });
  for (const b of result.blocks) console.error(`block ${b.left} ${b.top} ${b.right} ${b.bottom}`);
  if (result.uncorrected !== undefined) {
    console.log(`== uncorrected page ==\n${result.uncorrected}`);
  }
  console.log(`== corrected page ==\n${result.corrected}`);
}
