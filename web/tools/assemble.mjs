// Lays the static page out in one directory: the app's files, the module
// (vorufi.mjs and vorufi_wasm.mjs/.wasm, which it loads from beside itself), ECharts from node_modules,
// the X-ray line table, and the service worker with the list of them all.
//
//   node web/tools/assemble.mjs OUT_DIR MODULE_DIR XRAY_LINES_JSON
import { createHash } from 'node:crypto';
import { cpSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = join(dirname(fileURLToPath(import.meta.url)), '..');
const [out, moduleDir, xrayLines] = process.argv.slice(2);
if (!out || !moduleDir || !xrayLines) {
  console.error('usage: assemble.mjs OUT_DIR MODULE_DIR XRAY_LINES_JSON');
  process.exit(2);
}

rmSync(out, { recursive: true, force: true });
mkdirSync(join(out, 'lib'), { recursive: true });
for (const name of readdirSync(join(web, 'app'))) {
  if (name !== 'sw.js') cpSync(join(web, 'app', name), join(out, name));
}
for (const name of readdirSync(moduleDir)) {
  if (/^vorufi(_wasm)?\.(mjs|wasm)$/.test(name)) cpSync(join(moduleDir, name), join(out, name));
}
cpSync(join(web, 'node_modules/echarts/dist/echarts.esm.min.mjs'), join(out, 'lib/echarts.esm.min.mjs'));
cpSync(join(web, 'node_modules/echarts/LICENSE'), join(out, 'lib/echarts.LICENSE'));
cpSync(xrayLines, join(out, 'xray-lines.json'));

const files = [];
const walk = (dir) => {
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) walk(path);
    else files.push(relative(out, path).split('\\').join('/'));
  }
};
walk(out);
const hash = createHash('sha256');
for (const f of files) hash.update(f).update(readFileSync(join(out, f)));
const worker = readFileSync(join(web, 'app/sw.js'), 'utf8')
  .replace('@VERSION@', hash.digest('hex').slice(0, 16))
  .replace('@FILES@', JSON.stringify(['./', ...files]));
writeFileSync(join(out, 'sw.js'), worker);
console.log(`page: ${out} (${files.length + 1} files)`);
