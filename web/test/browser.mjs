// Which Chromium the tests and the benchmark drive, and how: Debian's by
// default (playwright-core downloads no browser), VORUFI_CHROMIUM for one
// elsewhere. The flags keep the browser from calling home.
import { accessSync, constants } from 'node:fs';
import { delimiter, join } from 'node:path';

export function browserPath() {
  if (process.env.VORUFI_CHROMIUM) return process.env.VORUFI_CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      try {
        accessSync(join(dir, name), constants.X_OK);
        return join(dir, name);
      } catch { /* next */ }
    }
  }
  throw new Error('no chromium on PATH: install it (Debian: apt-get install chromium) or set VORUFI_CHROMIUM');
}

export const launchArgs = ['--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run', '--disable-quic'];
