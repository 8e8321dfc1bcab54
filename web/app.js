// SPDX-License-Identifier: BSD-2-Clause
// app.js - the page: decodes the image the user opens or drops, hands its
// pixels to the reverse-video package and shows the page, the blocks found
// and the corrected page. Everything happens here; nothing is sent.
import { load } from '../js/src/index.js';

const SAMPLE = new URL('../examples/pictures/sample.png', import.meta.url);
const $ = (id) => document.getElementById(id);
const status = $('status');
let reverse = null;
let downloads = [];

function say(text, isError = false) {
  status.textContent = text;
  status.classList.toggle('error', isError);
}

// The image's own pixels: no colour management, no premultiplied alpha,
// so that the values are those in the file, as the tool reads them.
async function pixelsOf(blob) {
  const bitmap = await createImageBitmap(blob, {
    colorSpaceConversion: 'none',
    premultiplyAlpha: 'none',
  });
  const canvas = $('original');
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  return context.getImageData(0, 0, canvas.width, canvas.height);
}

function drawOverlay(source, blocks) {
  const canvas = $('overlay');
  canvas.width = source.width;
  canvas.height = source.height;
  const context = canvas.getContext('2d');
  context.drawImage(source, 0, 0);
  const line = Math.max(2, Math.round(Math.min(source.width, source.height) / 250));
  context.lineWidth = line;
  context.strokeStyle = '#e0201b';
  context.fillStyle = '#e0201b';
  context.font = `bold ${line * 8}px system-ui, sans-serif`;
  context.textBaseline = 'top';
  blocks.forEach((block, i) => {
    const width = block.right - block.left;
    const height = block.bottom - block.top;
    context.strokeRect(block.left + line / 2, block.top + line / 2, width - line, height - line);
    const label = String(i + 1);
    const x = block.left + line * 2;
    const y = block.top + line * 2;
    const box = context.measureText(label);
    context.fillStyle = '#fff';
    context.fillRect(x - line, y - line, box.width + 2 * line, line * 10);
    context.fillStyle = '#e0201b';
    context.fillText(label, x, y);
  });
}

function listBlocks(blocks) {
  const body = $('blocks').tBodies[0];
  body.replaceChildren(
    ...blocks.map((block, i) => {
      const row = document.createElement('tr');
      for (const value of [i + 1, block.left, block.top, block.right, block.bottom]) {
        const cell = document.createElement('td');
        cell.textContent = String(value);
        row.append(cell);
      }
      return row;
    }),
  );
}

function offerDownloads(name, corrected, blocks) {
  for (const url of downloads) URL.revokeObjectURL(url);
  downloads = [];
  const stem = name.replace(/\.[^.]*$/, '') || 'page';
  const json = new Blob([`${JSON.stringify(blocks, null, 2)}\n`], { type: 'application/json' });
  const jsonUrl = URL.createObjectURL(json);
  downloads.push(jsonUrl);
  Object.assign($('download-json'), { href: jsonUrl, download: `${stem}-blocks.json` });
  corrected.toBlob((png) => {
    const pngUrl = URL.createObjectURL(png);
    downloads.push(pngUrl);
    Object.assign($('download-png'), { href: pngUrl, download: `${stem}-corrected.png` });
  }, 'image/png');
}

async function show(blob, name) {
  if (reverse === null) return;
  say(`Working on ${name}…`);
  try {
    const imageData = await pixelsOf(blob);
    const started = performance.now();
    const { image, blocks } = reverse.correct(imageData);
    const milliseconds = performance.now() - started;
    const corrected = $('corrected');
    corrected.width = image.width;
    corrected.height = image.height;
    corrected.getContext('2d').putImageData(image, 0, 0);
    drawOverlay($('original'), blocks);
    listBlocks(blocks);
    offerDownloads(name, corrected, blocks);
    $('result').hidden = false;
    document.body.dataset.blocks = JSON.stringify(blocks);
    say(`${name}: ${image.width} x ${image.height} pixels, ${blocks.length} ` +
      `block${blocks.length === 1 ? '' : 's'} rewritten in ${milliseconds.toFixed(0)} ms.`);
  } catch (error) {
    say(`${name}: ${error.message}`, true);
  }
}

$('file').addEventListener('change', (event) => {
  const [file] = event.target.files;
  if (file) show(file, file.name);
});

const drop = $('drop');
drop.addEventListener('dragover', (event) => {
  event.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  const [file] = event.dataTransfer.files;
  if (file) show(file, file.name);
});

$('sample').addEventListener('click', async () => {
  const response = await fetch(SAMPLE);
  show(await response.blob(), 'sample.png');
});

try {
  reverse = await load();
  say(`Ready (WebAssembly${reverse.simd ? ' with SIMD' : ''}). Open a page to begin.`);
  document.body.dataset.ready = 'true';
} catch (error) {
  say(`The library could not be loaded: ${error.message}`, true);
}
