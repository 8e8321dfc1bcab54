// SPDX-License-Identifier: BSD-2-Clause
// tesseract.js on the scan-like sample page, offline with the English
// model from a local folder: on its own it misses the banner's word
// DELIVERY (printed nowhere else on the page); after reverse-video has
// corrected the page it reads it. The blocks are the tool's where the
// tool is built (REVERSE_VIDEO_TOOL, default the default build's).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { defaultLangPath, readPage } from '../ocr_page.mjs';

const root = fileURLToPath(new URL('../../../', import.meta.url));
const page = join(root, 'examples', 'scan_page.png');
const model = join(defaultLangPath(), 'eng.traineddata');

test(
  'tesseract.js reads the banner word only after correction',
  { skip: existsSync(model) ? false : `no ${model} (Debian: tesseract-ocr-eng)` },
  async () => {
    const result = await readPage(page, { uncorrected: true });
    assert.doesNotMatch(result.uncorrected, /\bDELIVERY\b/);
    assert.match(result.corrected, /\bDELIVERY\b/);
    // The black body text is read either way.
    assert.match(result.uncorrected, /EACH MORNING AT SIX AND/);
    assert.match(result.corrected, /EACH MORNING AT SIX AND/);

    const tool =
      process.env.REVERSE_VIDEO_TOOL ??
      join(root, 'build', 'default', 'tools', 'reverse_video', 'reverse-video');
    const found = result.blocks.map((b) => [b.left, b.top, b.right, b.bottom]);
    if (existsSync(tool)) {
      const printed = execFileSync(tool, [page], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
      assert.deepEqual(found, printed.trim().split('\n').map((l) => l.trim().split(/\s+/).map(Number)));
    } else {
      console.log('# the reverse-video tool is not built: its blocks are not compared');
    }
    assert.deepEqual(found[0], [50, 40, 1150, 145]);
  },
);
