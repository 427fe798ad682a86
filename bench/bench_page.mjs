// The archive viewer in headless Chromium: listing a folder of FILES spectra
// of 4,096 channels (from the files given to the folder input to the table
// complete) against `vorufi info -r` on the same folder, and drawing one
// 4,096-channel spectrum after its file is read.
//
//   tools/web.sh bench [NATIVE]        (builds build/web first), or
//   node bench/bench_page.mjs NATIVE [FILES]     (default build/release 10000)
//
// The aims: the listing within 3 times `info -r`; the spectrum drawn within
// one frame (16 ms). Not a test: the figures depend on the machine and its
// load. The median of RUNS runs (default 3) is reported.
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(join(root, 'web/package.json'));
const { chromium } = require('playwright-core');
const { serve } = await import(join(root, 'web/test/serve.mjs'));
const { browserPath, launchArgs } = await import(join(root, 'web/test/browser.mjs'));

const native = resolve(root, process.argv[2] ?? 'build/release');
const files = Number(process.argv[3] ?? 10000);
const runs = Number(process.env.RUNS ?? 3);
const work = join(root, 'build/bench-page');
const tree = join(work, 'tree');
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor((xs.length - 1) / 2)];

// One spectrum of 4,096 channels, copied into directories of 100.
const made = join(work, `made-${files}`);
if (!existsSync(made)) {
  rmSync(work, { recursive: true, force: true });
  mkdirSync(tree, { recursive: true });
  const one = join(work, 'one.spc');
  execFileSync('/usr/bin/python3', ['-c',
    'import sys, numpy as np, vorufi; x = np.arange(4096);'
    + ' vorufi.Spectrum.create(sys.argv[1], (50 + 4000 * np.exp(-((x - 640) / 9.0) ** 2)).astype(np.int32), label="bench")',
    one], { env: { ...process.env, PYTHONPATH: join(native, 'python') } });
  for (let i = 0; i < files; ++i) {
    const d = join(tree, String(Math.floor(i / 100)));
    if (i % 100 === 0) mkdirSync(d);
    copyFileSync(one, join(d, `${i}.spc`));
  }
  writeFileSync(made, '');
}

const command = [];
for (let r = 0; r < runs; ++r) {
  const start = performance.now();
  const out = spawnSync(join(native, 'vorufi'), ['info', '-r', tree], { maxBuffer: 1 << 30 });
  command.push(performance.now() - start);
  if (out.status !== 0) throw new Error(String(out.stderr));
}

const server = await serve(join(root, 'build/web'));
const browser = await chromium.launch({ executablePath: browserPath(), args: launchArgs });
const listing = [], wall = [];
for (let r = 0; r < runs; ++r) {
  const page = await browser.newPage();
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready=true]');
  const start = performance.now();
  await page.setInputFiles('#pick-folder', tree);
  const done = await page.waitForFunction(() => window.vorufiPage.listing, null, { timeout: 600000 });
  wall.push(performance.now() - start);
  const { files: listed, ms } = await done.jsonValue();
  if (listed !== files) throw new Error(`the page listed ${listed} of ${files}`);
  listing.push(ms);
  if (process.env.VERBOSE) console.log(await done.jsonValue());
  await page.close();
}

// Drawing: the spectrum's file read and its channels had, to the chart drawn.
const page = await browser.newPage();
await page.goto(server.url);
await page.waitForSelector('body[data-ready=true]');
await page.setInputFiles('#pick-files', [join(tree, '0/0.spc'), join(tree, '0/1.spc')]);
await page.waitForFunction(() => window.vorufiPage.listing);
await page.click('#tab-spectrum');
const draws = [];
for (let i = 0; i < 21; ++i) {
  await page.locator('#files tbody tr').nth(i % 2).locator('td.path').click();
  await page.waitForFunction((n) => window.vorufiPage.plots === n, i + 2);
  draws.push(await page.evaluate(() => window.vorufiPage.lastPlot.drawMs));
}
await browser.close();
await server.close();

const c = median(command), l = median(listing), w = median(wall);
console.log(`listing ${files} spectra, median of ${runs}:`);
console.log(`  vorufi info -r        ${(c / 1000).toFixed(2)} s`);
console.log(`  page, table complete  ${(l / 1000).toFixed(2)} s  (${(l / c).toFixed(2)}x; aim: at most 3x)`);
console.log(`  page, from setInputFiles  ${(w / 1000).toFixed(2)} s  (${(w / c).toFixed(2)}x)`);
console.log(`drawing a 4096-channel spectrum after its file is read: first ${draws[0].toFixed(1)} ms, `
  + `median of the next 20 ${median(draws.slice(1)).toFixed(1)} ms, worst ${Math.max(...draws.slice(1)).toFixed(1)} ms (aim: 16 ms)`);
