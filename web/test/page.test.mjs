// The archive viewer in headless Chromium: files made by the native library
// are given to the page through its file inputs, and what the page shows and
// what window.vorufi answers are held against the vorufi command's JSON.
//
//   VORUFI_NATIVE=build/release node --test web/test/
// VORUFI_NATIVE: a native release build (the command and the Python package);
// VORUFI_PAGE: the built page (build/web); VORUFI_CHROMIUM: the browser
// (else chromium on PATH); VORUFI_ARTIFACTS: where screenshots go.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';
import { browserPath, launchArgs } from './browser.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../..');
const native = resolve(root, process.env.VORUFI_NATIVE ?? 'build/release');
const vorufiCmd = join(native, 'vorufi');
const webDir = resolve(root, process.env.VORUFI_PAGE ?? 'build/web');
const artifacts = resolve(root, process.env.VORUFI_ARTIFACTS ?? 'build/web-test-artifacts');

let fixtures, server, browser, context, page;
const requests = [];

// The command's answer, run beside the fixtures so that names match the page's.
function command(...args) {
  const r = spawnSync(vorufiCmd, args, { cwd: fixtures, maxBuffer: 1 << 28 });
  if (r.status === 2 || r.error) throw new Error(`vorufi ${args.join(' ')}: ${r.stderr}`);
  return JSON.parse(r.stdout);
}

// The native upgrade of a fixture, and where it keeps the file's path.
function nativeUpgrade(name) {
  const dir = mkdtempSync(join(tmpdir(), 'vorufi-upgrade-'));
  try {
    copyFileSync(join(fixtures, name), join(dir, name));
    execFileSync(vorufiCmd, ['upgrade', name], { cwd: dir });
    const { offset, width } = command('show', '--json', '--section', 'file_name', join(dir, name))
      .sections.file_name.fields.file_name;
    return { bytes: readFileSync(join(dir, name)), offset, width };
  } finally {
    rmSync(dir, { recursive: true });
  }
}

async function shot(name) {
  await page.screenshot({ path: join(artifacts, `${name}.png`) });
}

async function freshPage() {
  page = await context.newPage();
  page.on('pageerror', (e) => { throw e; });
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready=true]');
  return page;
}

async function pick(names) {
  await page.setInputFiles('#pick-files', names.map((n) => join(fixtures, n)));
  await page.waitForFunction((n) => window.vorufiPage.listing?.files === n, names.length);
}

const rowOf = (name) => page.locator('#files tbody tr', { has: page.locator('td.path', { hasText: new RegExp(`^${name}$`) }) });

before(async () => {
  fixtures = mkdtempSync(join(tmpdir(), 'vorufi-page-'));
  execFileSync('/usr/bin/python3', [join(here, 'make_fixtures.py'), fixtures], {
    env: { ...process.env, PYTHONPATH: join(native, 'python') },
  });
  mkdirSync(artifacts, { recursive: true });
  server = await serve(webDir);
  browser = await chromium.launch({ executablePath: browserPath(), args: launchArgs });
  context = await browser.newContext({ viewport: { width: 1400, height: 900 }, acceptDownloads: true });
  context.on('request', (r) => requests.push(r.url()));
  await freshPage();
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (fixtures) rmSync(fixtures, { recursive: true, force: true });
});

test('the table shows each file as info --json judges it, errors in words beside the file', async () => {
  const names = ['peak.spc', 'flat.spc', 'old.spc', 'damaged.spc', 'q.qzf', 'notes.txt'];
  await pick(names);
  const kinds = Object.fromEntries((await page.evaluate(() => window.vorufi.kinds())).kinds.map((k) => [k.name, k.title]));
  for (const name of names) {
    const spawned = spawnSync(vorufiCmd, ['info', '--json', name], { cwd: fixtures });
    const [want] = JSON.parse(spawned.stdout);
    const cells = await rowOf(name).locator('td').allTextContents();
    const [, path, kind, version, size, damage] = cells;
    assert.equal(path, name);
    if (want.error) {
      assert.equal(damage, want.error, `${name}: the command's words`);
      assert.equal(kind, '');
      continue;
    }
    assert.equal(kind, kinds[want.kind]);
    assert.equal(version, String(want.version));
    assert.equal(size, String(want.size));
    assert.equal(damage, want.damaged ? want.damage.join('; ') : 'intact');
  }
  for (const name of ['peak.spc', 'damaged.spc', 'old.spc']) {
    assert.equal(await rowOf(name).locator('td.label').textContent(), 'Fe and Cu', `${name}'s label`);
  }
  await shot('table');

  // Sorting by version, twice for the other way; the filter narrows.
  const order = async () => page.locator('#files tbody td.path').allTextContents();
  await page.click('th button[data-key=version]');
  assert.deepEqual((await order()).slice(0, 2), ['notes.txt', 'old.spc']);
  await page.click('th button[data-key=version]');
  assert.equal((await order()).at(-1), 'notes.txt');
  await page.fill('#filter', 'spectrum damaged');
  assert.deepEqual(await order(), ['damaged.spc']);
  await page.fill('#filter', '');

  // Keyboard: the arrows move the open file, Space marks it.
  await page.click('th button[data-key=path]');
  await page.focus('#table-box');
  await page.keyboard.press('Home');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.locator('#files tr.current td.path').textContent(), 'flat.spc');
  await page.keyboard.press('Space');
  assert.equal(await rowOf('flat.spc').locator('input').isChecked(), true);
  await page.keyboard.press('Space');
  // The views' tabs: the arrows go from one to the next.
  await page.focus('#tab-sections');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await page.locator('#tab-upgrade').getAttribute('aria-selected'), 'true');
  assert.equal(await page.locator('#view-upgrade').isVisible(), true);
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.locator('#view-sections').isVisible(), true);
});

test('a folder through the directory picker: the known kinds only, in natural order', async () => {
  await freshPage();
  await page.setInputFiles('#pick-folder', join(fixtures, 'tree'));
  await page.waitForFunction(() => window.vorufiPage.listing);
  const paths = await page.locator('#files tbody td.path').allTextContents();
  assert.deepEqual(paths, ['tree/2.spc', 'tree/sub/9.spc', 'tree/sub/10.spc']);
  await shot('folder');
});

test('a folder of more than one batch is judged by the workers as info -r judges it', async () => {
  await freshPage();
  await page.setInputFiles('#pick-folder', join(fixtures, 'many'));
  await page.waitForFunction(() => window.vorufiPage.listing);
  const want = command('info', '-r', '--json', 'many');
  assert.equal(want.length, 150);
  const rows = await page.locator('#files tbody tr').evaluateAll((trs) => trs.map((tr) =>
    [...tr.querySelectorAll('td')].slice(1, 6).map((td) => td.textContent)));
  const kinds = Object.fromEntries((await page.evaluate(() => window.vorufi.kinds())).kinds.map((k) => [k.name, k.title]));
  assert.deepEqual(rows, want.map((w) => [w.file, kinds[w.kind], String(w.version), String(w.size),
    w.damaged ? w.damage.join('; ') : 'intact']));
  assert.ok(requests.some((u) => u.endsWith('/lister.mjs')), 'the workers did the reading');
});

test('files dropped on the page are listed', async () => {
  await freshPage();
  await page.evaluate(([name, bytes]) => {
    const drop = new DataTransfer();
    drop.items.add(new File([new Uint8Array(bytes)], name));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: drop, bubbles: true, cancelable: true }));
  }, ['flat.spc', [...readFileSync(join(fixtures, 'flat.spc'))]]);
  await page.waitForFunction(() => window.vorufiPage.listing);
  assert.equal(await rowOf('flat.spc').locator('td.label').textContent(), 'flat 100');
});

test('the sections view shows each field as show --json gives it', async () => {
  await freshPage();
  await pick(['damaged.spc', 'peak.spc']);
  await rowOf('damaged.spc').locator('td.path').click();
  const want = command('show', '--json', 'damaged.spc').sections;
  const count = page.locator('tr[data-field="data.channel_count"] td.value');
  await count.waitFor();
  assert.equal(await count.textContent(), `${want.data.fields.channel_count.value} (stored: ${want.data.fields.channel_count.stored})`);
  assert.equal(await page.locator('#view-sections h3').count(), Object.keys(want).length);
  await rowOf('peak.spc').locator('td.path').click();
  await page.locator('tr[data-field="spect_label.spect_label"] td.value', { hasText: '"Fe and Cu"' }).waitFor();
  await shot('sections');
});

test('the spectrum plot: drawn, overlaid with a legend, log scale, line markers, PNG and SVG', async () => {
  await page.locator('#tab-spectrum').click();
  await page.waitForFunction(() => window.vorufiPage.lastPlot);
  const warning = await page.locator('#calibration-note').textContent();
  assert.match(warning, /10 eV per channel/);
  const inked = () => page.evaluate(() => {
    const c = document.querySelector('#plot canvas');
    const px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 3; i < px.length; i += 4) if (px[i] !== 0) ++n;
    return n;
  });
  assert.ok((await inked()) > 1000, 'the canvas holds a drawing');

  await rowOf('damaged.spc').locator('input').click();
  await rowOf('peak.spc').locator('input').click();
  await page.fill('#elements', 'Fe cu');
  await page.selectOption('#scale', 'log');
  await page.fill('#ev-per-channel', '20');
  // Each change redraws; the last one's drawing is the one looked at.
  const before = await page.evaluate(() => window.vorufiPage.plots);
  await page.locator('#ev-per-channel').dispatchEvent('change');
  await page.waitForFunction((n) => window.vorufiPage.plots > n && window.vorufiPage.lastPlot.spectra === 2, before);
  assert.equal(await page.locator('#calibration-note').textContent(), '');
  await shot('spectrum');

  const saved = async (button) => {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
    return readFileSync(await download.path());
  };
  const svg = (await saved('#save-svg')).toString();
  assert.match(svg, /^<svg/);
  for (const text of ['peak.spc (Fe and Cu)', 'damaged.spc', 'Fe Ka', 'Cu Ka', 'keV']) {
    assert.ok(svg.includes(text), `the SVG holds ${text}`);
  }
  // At 20 eV a channel the 4096 channels reach 81.92 keV.
  assert.ok(svg.includes('80'), 'the axis follows the calibration');
  const png = await saved('#save-png');
  assert.deepEqual([...png.subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47]);
});

test('the diff view tells what diff --json tells', async () => {
  await freshPage();
  await pick(['peak.spc', 'flat.spc']);
  await page.locator('#tab-diff').click();
  await page.selectOption('#diff-a', { label: 'peak.spc' });
  await page.selectOption('#diff-b', { label: 'flat.spc' });
  await page.click('#diff-go');
  const want = command('diff', '--json', 'peak.spc', 'flat.spc');
  const out = page.locator('#diff-out pre');
  await out.waitFor();
  assert.equal(await out.getAttribute('data-differing-fields'), String(want.differing_fields));
  const text = await out.textContent();
  for (const section of Object.keys(want.sections)) assert.ok(text.includes(`[${section}]`));
  assert.ok(text.includes('- "Fe and Cu"') && text.includes('+ "flat 100"'));
  await shot('diff');
});

test('an old file upgraded in the page is the native upgrade byte for byte, but for the stored path', async () => {
  await freshPage();
  await pick(['old.spc', 'damaged.spc']);
  await rowOf('old.spc').locator('td.path').click();
  await page.locator('#tab-upgrade').click();
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#upgrade-go')]);
  assert.equal(download.suggestedFilename(), 'old.spc');
  const got = readFileSync(await download.path());
  await shot('upgrade');

  const { bytes: want, offset, width } = nativeUpgrade('old.spc');
  assert.equal(got.length, want.length);
  const masked = (b) => Buffer.concat([b.subarray(0, offset), b.subarray(offset + width)]);
  assert.ok(masked(got).equals(masked(want)), 'every byte outside the stored path');

});

test('window.vorufi answers as the command does', async () => {
  const bytes = (name) => [...readFileSync(join(fixtures, name))];
  const call = (fn, ...args) => page.evaluate(async ([fn, args]) => {
    const real = args.map((a) => (Array.isArray(a) ? new Uint8Array(a) : a));
    const answer = window.vorufi[fn](...real);
    if (!(answer instanceof Promise)) throw new Error(`${fn} does not return a Promise`);
    return answer;
  }, [fn, args]);
  for (const name of ['peak.spc', 'damaged.spc', 'q.qzf']) {
    assert.deepEqual(await call('info', name, bytes(name)), command('info', '--json', name)[0], `info ${name}`);
    assert.deepEqual(await call('inspect', name, bytes(name)), command('show', '--json', name), `inspect ${name}`);
  }
  assert.deepEqual(await call('diff', 'peak.spc', bytes('peak.spc'), 'old.spc', bytes('old.spc')),
    command('diff', '--json', 'peak.spc', 'old.spc'));
  const upgraded = await page.evaluate(async (b) => {
    const out = await window.vorufi.upgrade('old.spc', new Uint8Array(b));
    return { isBytes: out instanceof Uint8Array, length: out.length };
  }, bytes('old.spc'));
  assert.deepEqual(upgraded, { isBytes: true, length: nativeUpgrade('old.spc').bytes.length });

  // A file that cannot be upgraded is refused with an Error in the command's words.
  const refused = spawnSync(vorufiCmd, ['upgrade', 'damaged.spc'], { cwd: fixtures });
  const words = String(refused.stderr).trim().replace(/^vorufi: /, '');
  const message = await page.evaluate(async (b) => {
    try { await window.vorufi.upgrade('damaged.spc', new Uint8Array(b)); return 'upgraded'; } catch (e) { return e instanceof Error && e.message; }
  }, bytes('damaged.spc'));
  assert.equal(message, words);
});

test('once loaded, the page opens and reads files with no network', async () => {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await context.setOffline(true);
  try {
    await page.reload();
    await page.waitForSelector('body[data-ready=true]');
    await pick(['peak.spc']);
    assert.equal(await rowOf('peak.spc').locator('td.label').textContent(), 'Fe and Cu');
  } finally {
    await context.setOffline(false);
  }
});

test('no request left the machine', () => {
  const host = new URL(server.url).host;
  const away = requests.filter((u) => !u.startsWith('blob:') && !u.startsWith('data:') && new URL(u).host !== host);
  assert.deepEqual(away, []);
  assert.ok(requests.length > 0);
});
