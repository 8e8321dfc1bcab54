// SPDX-License-Identifier: BSD-2-Clause
// The page in a real browser: headless Chromium (Debian's, driven by
// puppeteer-core) opens web/ from a static server on 127.0.0.1, the
// bundled sample goes in through the file input, and the blocks the page
// shows must be those the reverse-video tool prints for the same file.
// The page may fetch nothing but its own files. A screenshot is saved.
//
// CHROMIUM names the browser (default: chromium on PATH);
// REVERSE_VIDEO_TOOL the tool (default: the default build's);
// REVERSE_WEB_SCREENSHOT where the screenshot goes (default:
// build/web/page.png).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { delimiter, dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';

import puppeteer from 'puppeteer-core';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const samplePng = join(root, 'examples', 'pictures', 'sample.png');
const documentedBlocks = [
  [20, 20, 980, 110],
  [760, 130, 960, 660],
  [40, 210, 700, 270],
];

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const folder of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = join(folder, name);
      if (folder && existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no chromium on PATH: install it (scripts/install-deps wasm) or set CHROMIUM');
}

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
};

// The repository's files, read only, as any static server gives them.
function serve() {
  const server = createServer((request, response) => {
    const path = normalize(join(root, decodeURIComponent(new URL(request.url, 'http://x').pathname)));
    if (!path.startsWith(root + sep) || !existsSync(path)) {
      response.writeHead(404).end();
      return;
    }
    try {
      const body = readFileSync(path);
      response.writeHead(200, { 'content-type': TYPES[extname(path)] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

// What the tool prints for the sample, where it is built.
function toolBlocks() {
  const tool =
    process.env.REVERSE_VIDEO_TOOL ??
    join(root, 'build', 'default', 'tools', 'reverse_video', 'reverse-video');
  if (!existsSync(tool)) return null;
  const printed = execFileSync(tool, [samplePng], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  return printed.trim().split('\n').map((line) => line.trim().split(/\s+/).map(Number));
}

let server;
let browser;
let profile;

before(async () => {
  server = await serve();
  profile = mkdtempSync(join(tmpdir(), 'reverse-video-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`,
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args });
});

after(async () => {
  await browser?.close();
  server?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

test('the page shows the tool\'s blocks for the bundled sample, fetching nothing from elsewhere', async () => {
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 900 });
  const origin = `http://127.0.0.1:${server.address().port}`;
  const fetched = [];
  page.on('request', (request) => fetched.push(request.url()));
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));

  await page.goto(`${origin}/web/index.html`);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  assert.equal(await page.evaluate(() => document.compatMode), 'CSS1Compat', 'standards mode');
  const input = await page.$('#file');
  await input.uploadFile(samplePng);
  await page.waitForSelector('body[data-blocks]', { timeout: 30000 });

  const shown = await page.$$eval('#blocks tbody tr', (rows) =>
    rows.map((row) => [...row.cells].slice(1).map((cell) => Number(cell.textContent))),
  );
  const printed = toolBlocks();
  if (printed === null) {
    console.log('# the reverse-video tool is not built: compared with the documented blocks only');
  } else {
    assert.deepEqual(shown, printed, 'the blocks the tool prints');
  }
  assert.deepEqual(shown, documentedBlocks);

  // The downloads hold the page's results, made in the page.
  const downloads = await page.evaluate(async () => {
    const png = document.getElementById('download-png');
    const json = document.getElementById('download-json');
    for (let i = 0; i < 100 && !png.href.startsWith('blob:'); i++) {
      await new Promise((done) => setTimeout(done, 50));
    }
    const pngBytes = new Uint8Array(await (await fetch(png.href)).arrayBuffer());
    const decoded = await createImageBitmap(new Blob([pngBytes], { type: 'image/png' }));
    return {
      pngName: png.download,
      pngSignature: [...pngBytes.slice(1, 4)].map((c) => String.fromCharCode(c)).join(''),
      pngSize: [decoded.width, decoded.height],
      jsonName: json.download,
      json: JSON.parse(await (await fetch(json.href)).text()),
    };
  });
  assert.equal(downloads.pngName, 'sample-corrected.png');
  assert.equal(downloads.pngSignature, 'PNG');
  assert.deepEqual(downloads.pngSize, [1000, 700]);
  assert.equal(downloads.jsonName, 'sample-blocks.json');
  assert.deepEqual(downloads.json.map((b) => [b.left, b.top, b.right, b.bottom]), documentedBlocks);

  assert.deepEqual(problems, []);
  const elsewhere = fetched.filter(
    (url) => !url.startsWith(`${origin}/`) && !url.startsWith('blob:') && !url.startsWith('data:'),
  );
  assert.deepEqual(elsewhere, [], 'requests that left 127.0.0.1');

  const screenshot = process.env.REVERSE_WEB_SCREENSHOT ?? join(root, 'build', 'web', 'page.png');
  mkdirSync(dirname(screenshot), { recursive: true });
  await page.screenshot({ path: screenshot, fullPage: true });
  console.log(`# screenshot: ${screenshot}`);
});
