// The test server's side of the stand-in module: each call run as the
// native command on a temporary copy of the bytes. Development only.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export function mockEndpoints(vorufi) {
  return async (req, res) => {
    const url = new URL(req.url, 'http://x');
    if (!url.pathname.startsWith('/__mock/')) return false;
    const chunks = [];
    for await (const c of req) chunks.push(c);
    const body = Buffer.concat(chunks);
    const p = url.searchParams;
    const dir = mkdtempSync(join(tmpdir(), 'vorufi-mock-'));
    const put = (name, bytes) => { writeFileSync(join(dir, name), bytes); return name; };
    const run = (...args) => spawnSync(vorufi, args, { cwd: dir, maxBuffer: 1 << 28 });
    const json = (x) => { res.writeHead(200, { 'content-type': 'application/json' }); res.end(typeof x === 'string' ? x : JSON.stringify(x)); };
    const fail = (r) => { res.writeHead(500); res.end(String(r.stderr).trim().replace(/^vorufi: /, '')); };
    try {
      const op = url.pathname.slice(8);
      const lengthA = Number(p.get('lengthA'));
      if (op === 'kinds') {
        return json({ kinds: JSON.parse(execFileSync('python3', ['-c', `import ctypes;l=ctypes.CDLL(${JSON.stringify(join(vorufi, '../python/vorufi/libvorufi_inspect.so'))});l.vorufi_inspect_kinds.restype=ctypes.c_char_p;print(l.vorufi_inspect_kinds().decode())`])).kinds,
          calibration: { ev_per_channel: 10, warning: 'no calibration given: the axis is 10 eV per channel, which the files do not say' } }), true;
      }
      const name = put(p.get('name'), body.subarray(0, lengthA || body.length));
      if (op === 'info') { const r = run('info', '--json', name); return json(JSON.parse(r.stdout)[0]), true; }
      if (op === 'inspect') { const r = run('show', '--json', name); return r.status ? fail(r) : json(String(r.stdout)), true; }
      if (op === 'spectrum') {
        const r = run('show', '--json', '--section', 'data', '--section', 'spect_label', name);
        if (r.status) return fail(r), true;
        const s = JSON.parse(r.stdout).sections;
        return json({ label: s.spect_label.fields.spect_label.value, channels: s.data.fields.channels.value }), true;
      }
      if (op === 'diff') {
        const nameB = p.get('nameB') === name ? `b-${name}` : p.get('nameB');
        put(nameB, body.subarray(lengthA));
        const r = run('diff', '--json', name, nameB);
        return r.status === 2 ? fail(r) : json(String(r.stdout)), true;
      }
      if (op === 'upgrade') {
        const r = run('upgrade', name);
        if (r.status) return fail({ stderr: String(r.stderr).split('\n')[0] }), true;
        res.writeHead(200).end(readFileSync(join(dir, name)));
        return true;
      }
      res.writeHead(404).end();
      return true;
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  };
}
