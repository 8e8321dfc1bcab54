// SPDX-License-Identifier: BSD-2-Clause
// check-packed.mjs - the package as a user gets it: `npm pack` makes the
// tarball, `npm install --offline` puts it into a fresh folder that has
// nothing else, and a script there, outside the repository, imports the
// package by name and corrects the bundled sample page.
//
//   node js/tools/check-packed.mjs [--npm NPM] [--work FOLDER]
//
// FOLDER (made afresh; default: a new temporary folder) receives the
// tarball and the fresh install. Exits 0 when the installed package finds
// the sample's three blocks.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const packageDir = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const sample = resolve(packageDir, '..', 'examples', 'sample.pbm');
const { values } = parseArgs({ options: { npm: { type: 'string' }, work: { type: 'string' } } });
const npm = values.npm ?? 'npm';
const work = values.work ? resolve(values.work) : mkdtempSync(join(tmpdir(), 'reverse-video-'));
rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });

const run = (args, cwd) => execFileSync(npm, args, { cwd, stdio: ['ignore', 'pipe', 'inherit'] });

run(['pack', '--pack-destination', work, packageDir], packageDir);
const tarball = readdirSync(work).find((name) => /^reverse-video-.*\.tgz$/.test(name));
if (!tarball) throw new Error(`npm pack left no reverse-video-*.tgz in ${work}`);
const listing = execFileSync('tar', ['-tzf', join(work, tarball)], { encoding: 'utf8' });
console.log(`packed ${tarball}:\n${listing}`);

const project = join(work, 'project');
mkdirSync(project);
writeFileSync(join(project, 'package.json'), JSON.stringify({ name: 'fresh', private: true }));
run(['install', '--offline', '--no-audit', '--no-fund', join(work, tarball)], project);

// The script lives in the fresh folder, so that `reverse-video` resolves
// to the installed copy and nothing of the repository's.
writeFileSync(
  join(project, 'use.mjs'),
  `import { readFileSync } from 'node:fs';
import { load } from 'reverse-video';
const file = readFileSync(${JSON.stringify(sample)});
const header = /^P4\\s+(\\d+)\\s+(\\d+)\\s/.exec(file.subarray(0, 64).toString('latin1'));
const width = Number(header[1]);
const height = Number(header[2]);
const bits = new Uint8Array(file.subarray(header[0].length));
const reverse = await load();
const { blocks } = reverse.correct({ bits, width, height, stride: Math.ceil(width / 8) });
console.log(JSON.stringify(blocks.map((b) => [b.left, b.top, b.right, b.bottom])));
`,
);
const printed = execFileSync(process.execPath, ['use.mjs'], { cwd: project, encoding: 'utf8' });
const expected = '[[20,20,980,110],[760,130,960,660],[40,210,700,270]]';
if (printed.trim() !== expected) {
  throw new Error(`the installed package found ${printed.trim()}, expected ${expected}`);
}
console.log(`installed from ${tarball} into ${project} and found ${expected}`);
