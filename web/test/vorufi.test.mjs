// web/vorufi.mjs against the native command: the same documents, the same
// upgraded bytes and the same words, on files that the native build makes
// now. VORUFI_CLI is the native `vorufi`, VORUFI_WEB the directory that
// holds the built vorufi.mjs and its module.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const cli = process.env.VORUFI_CLI;
const web = process.env.VORUFI_WEB;
assert.ok(cli && web, 'VORUFI_CLI and VORUFI_WEB must be set');

let vorufi, dir, catalogue;

// The command run in the fixtures' directory, so that files are named as
// the page names them; its JSON, or {status, stderr} when it fails.
function command(...args) {
  const r = spawnSync(cli, args, { cwd: dir, encoding: 'utf8' });
  return { status: r.status, stdout: r.stdout, stderr: r.stderr,
           json: args.includes('--json') && r.stdout.trim() ? JSON.parse(r.stdout) : null };
}
// What the command says on standard error when it fails.
function words(...args) {
  const r = command(...args);
  assert.notEqual(r.status, 0, args.join(' '));
  return r.stderr.trim().split('\n')[0].replace(/^vorufi: /, '');
}
const bytesOf = (name) => new Uint8Array(readFileSync(join(dir, name)));
const fileOf = (name, bytes) => writeFileSync(join(dir, name), bytes);
const kind = (name) => catalogue.kinds.find((k) => k.name === name);

// The file stamped with the oldest version its kind reads.
function stampedOld(bytes, kindName) {
  const k = kind(kindName);
  const old = new Uint8Array(bytes);
  new DataView(old.buffer).setFloat32(k.version_offset, k.oldest_version, true);
  return old;
}

// A fixture of every kind that has a creator, named as `vorufi new` makes it.
const made = [];

before(async () => {
  const { createVorufi } = await import(pathToFileURL(join(web, 'vorufi.mjs')));
  vorufi = await createVorufi();
  catalogue = vorufi.kinds();
  dir = mkdtempSync(join(tmpdir(), 'vorufi-web-'));
  for (const k of catalogue.kinds) {
    if (!k.creator) continue;
    const name = `${k.name}${k.extensions[0]}`;
    execFileSync(cli, ['new', k.name, name], { cwd: dir, stdio: 'ignore' });
    made.push(name);
  }
  assert.ok(made.length >= 8, `only ${made.length} kinds made`);
});

after(() => rmSync(dir, { recursive: true, force: true }));

test('the catalogue is the inspector\'s, with its default encoding and calibration', () => {
  assert.equal(catalogue.default_encoding, 'cp1252');
  assert.equal(catalogue.default_ev_per_channel, 10);
  assert.deepEqual(catalogue.kinds.map((k) => k.name).sort(),
                   ['cfg', 'csp', 'eng', 'extscan', 'oxide', 'pei', 'qzf', 'sem', 'spc', 'std']);
});

test('inspect and info give show --json and info --json of every kind', async () => {
  for (const name of made) {
    const bytes = bytesOf(name);
    assert.deepEqual(await vorufi.inspect(name, bytes), command('show', '--json', name).json, name);
    assert.deepEqual(await vorufi.info(name, bytes), command('info', '--json', name).json[0], name);
  }
});

test('damaged, old and misnamed files are told as the command tells them', async () => {
  const spectrum = bytesOf('spc.spc');
  const cases = {
    'empty.spc': new Uint8Array(0),
    'cut.spc': spectrum.slice(0, 100),
    'old.spc': stampedOld(spectrum, 'spc'),
  };
  for (const [name, bytes] of Object.entries(cases)) {
    fileOf(name, bytes);
    assert.deepEqual(await vorufi.info(name, bytes), command('info', '--json', name).json[0], name);
  }
  // An entry that info --json gives with an error member rejects with it.
  fileOf('spectrum.qzf', spectrum);
  const misnamed = command('info', '--json', 'spectrum.qzf').json[0];
  assert.match(misnamed.error, /holds a spectrum file/);
  await assert.rejects(vorufi.info('spectrum.qzf', spectrum), { message: misnamed.error });
  const partial = await vorufi.inspect('cut.spc', cases['cut.spc'], { partial: true });
  assert.deepEqual(partial, command('show', '--json', '--partial', 'cut.spc').json);
});

test('a failure rejects with the command\'s words', async () => {
  const cases = { 'cut.spc': bytesOf('spc.spc').slice(0, 100), 'x.bin': new Uint8Array(8) };
  for (const [name, bytes] of Object.entries(cases)) {
    fileOf(name, bytes);
    await assert.rejects(vorufi.inspect(name, bytes), (e) => {
      assert.equal(e.message, words('show', '--json', name));
      assert.equal(e.file, name);
      return true;
    });
  }
});

test('diff gives diff --json, equal files and differing ones', async () => {
  const a = bytesOf('spc.spc');
  const b = new Uint8Array(a);
  b[catalogue.constants.CHANNEL_DATA_OFFSET + 4] = 7;
  b[32] = 3; // channel_count
  fileOf('b.spc', b);
  const differing = command('diff', '--json', 'spc.spc', 'b.spc');
  assert.equal(differing.status, 1);
  assert.deepEqual(await vorufi.diff('spc.spc', a, 'b.spc', b), differing.json);
  fileOf('same.spc', a);
  assert.deepEqual(await vorufi.diff('spc.spc', a, 'same.spc', a),
                   command('diff', '--json', 'spc.spc', 'same.spc').json);
  await assert.rejects(vorufi.diff('spc.spc', a, 'qzf.qzf', bytesOf('qzf.qzf')),
                       { message: words('diff', '--json', 'spc.spc', 'qzf.qzf') });
});

test('upgrade gives the bytes vorufi upgrade leaves, for the name as the full path', async () => {
  for (const kindName of ['spc', 'cfg', 'csp']) {
    const name = `old-${kindName}${kind(kindName).extensions[0]}`;
    const old = stampedOld(bytesOf(`${kindName}${kind(kindName).extensions[0]}`), kindName);
    fileOf(name, old);
    const full = join(dir, name);
    execFileSync(cli, ['upgrade', '-q', full], { stdio: 'ignore' });
    assert.deepEqual(await vorufi.upgrade(full, old), bytesOf(name), kindName);
  }
});

test('upgrade refuses current, damaged and unupgradable files in the command\'s words', async () => {
  const current = command('upgrade', 'spc.spc');
  assert.match(current.stdout, /already current: 1/);
  await assert.rejects(vorufi.upgrade('spc.spc', bytesOf('spc.spc')),
                       { message: 'spc.spc: already current' });
  fileOf('cut.spc', bytesOf('spc.spc').slice(0, 100));
  for (const name of ['qzf.qzf', 'cut.spc'])
    await assert.rejects(vorufi.upgrade(name, bytesOf(name)), { message: words('upgrade', name) });
});

test('spectrum gives the channels and label that show reads', async () => {
  const a = new Uint8Array(bytesOf('spc.spc'));
  const view = new DataView(a.buffer);
  view.setInt16(32, 3, true);
  for (let i = 0; i < 3; ++i) view.setInt32(catalogue.constants.CHANNEL_DATA_OFFSET + 4 * i, 10 * i + 1, true);
  fileOf('three.spc', a);
  const shown = command('show', '--json', 'three.spc').json.sections;
  const s = await vorufi.spectrum('three.spc', a);
  assert.ok(s.channels instanceof Int32Array);
  assert.deepEqual(Array.from(s.channels), shown.data.fields.channels.value);
  assert.equal(s.label, shown.spect_label.fields.spect_label.value);
  await assert.rejects(vorufi.spectrum('qzf.qzf', bytesOf('qzf.qzf')));
});
