// The archive viewer: the library runs here as WebAssembly, so a file is
// read in this tab and never sent anywhere. Everything the page tells of a
// file comes from the module; the page only lays it out.
import { createVorufi } from './vorufi.mjs';
import { renderSections, renderDiff } from './render.mjs';
import { SpectrumPlot } from './plot.mjs';
import { failure, judge } from './judge.mjs';

const $ = (id) => document.getElementById(id);
const state = {
  vorufi: null,
  catalogue: null,
  entries: [],      // {id, path, file, info, label, error}
  shown: [],        // entries after filter and sort
  sort: { key: 'path', dir: 1 },
  filter: '',
  current: null,    // entry open in the views
  marked: new Set(),
  listing: null,    // {files, ms} of the last listing, for scripts and the benchmark
  lastPlot: null,   // {spectra, readMs, drawMs} of the last drawing
  plots: 0,
};

// Folders bring every file; only those of a kind the library knows are taken,
// as `vorufi info -r` takes them.
function knownExtension(name) {
  const dot = name.lastIndexOf('.');
  return dot >= 0 && state.extensions.has(name.slice(dot).toLowerCase());
}

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });
const sortKeys = {
  path: (e) => e.path,
  kind: (e) => e.info?.kind ?? '',
  version: (e) => e.info?.version ?? -1,
  size: (e) => e.info?.size ?? e.file.size,
  state: (e) => stateText(e),
  label: (e) => e.label ?? '',
};

function stateText(e) {
  if (e.error) return e.error;
  if (!e.info) return '';
  return e.info.damaged ? e.info.damage.join('; ') : 'intact';
}

function kindTitle(kind) {
  return state.kindTitles.get(kind) ?? kind ?? '';
}

// A folder is judged by a few workers, each with its own module, batch by
// batch; where workers cannot be had, here.
const BATCH = 64;
let listers = null;

function startListers() {
  if (listers) return listers;
  listers = [];
  try {
    const n = Math.max(1, Math.min(8, (navigator.hardwareConcurrency || 2) - 1));
    for (let i = 0; i < n; ++i) listers.push(new Worker(new URL('./lister.mjs', import.meta.url), { type: 'module' }));
  } catch {
    listers = [];
  }
  return listers;
}

function judgeIn(worker, files) {
  return new Promise((resolve, reject) => {
    worker.onmessage = ({ data }) => resolve(data.results);
    worker.onerror = (ev) => reject(new Error(ev.message || 'a worker failed'));
    worker.postMessage({ id: 0, files });
  });
}

async function judgeAll(entries, onProgress) {
  let next = 0, done = 0;
  const take = (results, batch) => {
    results.forEach((r, i) => Object.assign(batch[i], r));
    done += batch.length;
    onProgress(done);
  };
  const pool = entries.length > BATCH ? startListers() : [];
  if (pool.length) {
    await Promise.all(pool.map(async (worker) => {
      while (next < entries.length) {
        const batch = entries.slice(next, next += BATCH);
        take(await judgeIn(worker, batch.map((e) => e.file)), batch);
      }
    }));
    return;
  }
  // A few reads in flight keep the disk busy while the module works.
  await Promise.all(Array.from({ length: 8 }, async () => {
    while (next < entries.length) {
      const e = entries[next++];
      take([await judge(state.vorufi, e.file)], [e]);
    }
  }));
}

async function addFiles(items) {
  const started = performance.now();
  const fresh = items.map(({ file, path }, i) => ({ id: state.entries.length + i, path, file }));
  state.entries.push(...fresh);
  const progress = $('progress');
  progress.hidden = false;
  progress.max = fresh.length;
  progress.value = 0;
  let lastPaint = 0;
  await judgeAll(fresh, (done) => {
    const now = performance.now();
    if (now - lastPaint < 100) return;
    lastPaint = now;
    progress.value = done;
    $('status').textContent = `reading ${done} of ${fresh.length}…`;
  });
  progress.hidden = true;
  const judged = performance.now();
  refreshTable();
  const ms = performance.now() - started;
  state.listing = { files: fresh.length, ms, judgeMs: judged - started, tableMs: ms - (judged - started) };
  $('status').textContent = `${fresh.length} file${fresh.length === 1 ? '' : 's'} read in ${(ms / 1000).toFixed(2)} s`;
  refreshDiffChoices();
  if (!state.current && state.shown.length) open(state.shown[0]);
  document.dispatchEvent(new CustomEvent('vorufi-listed', { detail: state.listing }));
}

// Drag-drop of folders walks the dropped entries; readEntries gives a
// directory's children in batches until an empty one.
async function droppedFiles(dataTransfer) {
  const out = [];
  const walk = async (entry, prefix) => {
    if (entry.isFile) {
      const file = await new Promise((res, rej) => entry.file(res, rej));
      if (!prefix || knownExtension(file.name)) out.push({ file, path: prefix + file.name });
    } else if (entry.isDirectory) {
      const reader = entry.createReader();
      for (;;) {
        const batch = await new Promise((res, rej) => reader.readEntries(res, rej));
        if (!batch.length) break;
        for (const child of batch) await walk(child, `${prefix}${entry.name}/`);
      }
    }
  };
  const entries = [...dataTransfer.items].map((i) => i.webkitGetAsEntry?.()).filter(Boolean);
  for (const entry of entries) await walk(entry, '');
  // A drop made by a script, or by a browser without entries, has files only.
  if (!entries.length) for (const file of dataTransfer.files) out.push({ file, path: file.name });
  return out;
}

// ---- the table -------------------------------------------------------------

function refreshTable() {
  const words = state.filter.toLowerCase().split(/\s+/).filter(Boolean);
  const matches = (e) => {
    if (!words.length) return true;
    const hay = `${e.path} ${e.info?.kind ?? ''} ${kindTitle(e.info?.kind)} ${e.info?.version ?? ''} ${stateText(e)} ${e.label ?? ''}`.toLowerCase();
    return words.every((w) => hay.includes(w));
  };
  const key = sortKeys[state.sort.key];
  const dir = state.sort.dir;
  state.shown = state.entries.filter(matches).sort((a, b) => {
    const ka = key(a), kb = key(b);
    const c = typeof ka === 'number' ? ka - kb : collator.compare(ka, kb);
    return c * dir || collator.compare(a.path, b.path);
  });
  for (const th of document.querySelectorAll('#files th')) {
    const k = th.querySelector('button')?.dataset.key;
    if (k === state.sort.key) th.setAttribute('aria-sort', dir > 0 ? 'ascending' : 'descending');
    else th.removeAttribute('aria-sort');
  }
  const body = document.createElement('tbody');
  for (const e of state.shown) body.append(row(e));
  $('files').tBodies[0].replaceWith(body);
  $('count').textContent = state.shown.length === state.entries.length
    ? `${state.entries.length} files` : `${state.shown.length} of ${state.entries.length} files`;
}

function cell(text, cls) {
  const td = document.createElement('td');
  td.textContent = text;
  if (cls) td.className = cls;
  return td;
}

function row(e) {
  const tr = document.createElement('tr');
  tr.dataset.id = e.id;
  tr.id = `file-${e.id}`;
  tr.className = e.error ? 'error' : e.info?.damaged ? 'damaged' : '';
  if (state.current === e) tr.classList.add('current');
  const mark = document.createElement('input');
  mark.type = 'checkbox';
  mark.tabIndex = -1;
  mark.checked = state.marked.has(e);
  mark.setAttribute('aria-label', `mark ${e.path}`);
  const first = document.createElement('td');
  first.append(mark);
  const version = e.info?.version;
  tr.append(first, cell(e.path, 'path'), cell(kindTitle(e.info?.kind), 'kind'),
    cell(version === undefined ? '' : version === null ? 'none' : String(version), 'num version'),
    cell(e.info ? String(e.info.size) : String(e.file.size), 'num size'),
    cell(stateText(e), 'state'), cell(e.label ?? '', 'label'));
  return tr;
}

function entryOf(tr) {
  return state.entries[Number(tr.dataset.id)];
}

function setCurrentRow(e, { scroll = true } = {}) {
  document.querySelector('#files tr.current')?.classList.remove('current');
  const tr = $(`file-${e.id}`);
  tr?.classList.add('current');
  if (tr && scroll) tr.scrollIntoView({ block: 'nearest' });
  $('table-box').setAttribute('aria-activedescendant', `file-${e.id}`);
}

function toggleMark(e) {
  if (state.marked.has(e)) state.marked.delete(e); else state.marked.add(e);
  const box = $(`file-${e.id}`)?.querySelector('input');
  if (box) box.checked = state.marked.has(e);
  refreshDiffChoices();
  if (activeView() === 'spectrum') drawSpectra();
}

function moveBy(step) {
  if (!state.shown.length) return;
  const at = state.current ? state.shown.indexOf(state.current) : -1;
  const to = Math.max(0, Math.min(state.shown.length - 1, at < 0 ? 0 : at + step));
  open(state.shown[to]);
}

// ---- the views -------------------------------------------------------------

function activeView() {
  return document.querySelector('[role=tab][aria-selected=true]').id.slice(4);
}

function showView(name) {
  for (const tab of document.querySelectorAll('[role=tab]')) {
    const on = tab.id === `tab-${name}`;
    tab.setAttribute('aria-selected', String(on));
    $(tab.getAttribute('aria-controls')).hidden = !on;
  }
  if (name === 'spectrum') drawSpectra();
}

async function bytesOf(e) {
  return new Uint8Array(await e.file.arrayBuffer());
}

async function open(e) {
  state.current = e;
  setCurrentRow(e);
  const view = $('view-sections');
  if (e.error) {
    view.replaceChildren(Object.assign(document.createElement('p'),
      { className: 'error', textContent: e.error }));
  } else {
    try {
      const shown = await state.vorufi.inspect(e.file.name, await bytesOf(e));
      if (state.current !== e) return;
      view.replaceChildren(renderSections(e.path, shown, kindTitle));
    } catch (err) {
      view.replaceChildren(Object.assign(document.createElement('p'),
        { className: 'error', textContent: failure(err) }));
    }
  }
  showUpgrade(e);
  if (activeView() === 'spectrum') drawSpectra();
}

let plot = null;
let drawing = 0; // the latest request: an older one still reading gives way
async function drawSpectra() {
  const mine = ++drawing;
  const settings = plotSettings();
  // The chart is set up (axes, legend, zoom) before the files are read, so
  // that a spectrum once read costs only its own drawing.
  if (!plot) {
    plot = new SpectrumPlot($('plot'), state.lines);
    plot.draw([], settings);
  }
  const chosen = state.marked.size ? [...state.marked] : state.current ? [state.current] : [];
  const spectra = [], problems = [];
  const started = performance.now();
  for (const e of chosen) {
    if (e.info?.kind !== 'spc') { problems.push(`${e.path}: not a spectrum`); continue; }
    try {
      const s = await state.vorufi.spectrum(e.file.name, await bytesOf(e));
      spectra.push({ name: e.path, label: s.label, channels: s.channels });
    } catch (err) {
      problems.push(failure(err));
    }
  }
  if (mine !== drawing) return;
  $('plot-error').textContent = problems.join('\n');
  const read = performance.now();
  plot.draw(spectra, settings);
  const drawn = performance.now();
  state.lastPlot = { spectra: spectra.length, readMs: read - started, drawMs: drawn - read };
  ++state.plots;
}

function plotSettings() {
  const given = Number($('ev-per-channel').value);
  const calibrated = $('ev-per-channel').value !== '' && given > 0 && given <= 1e6;
  const evPerChannel = calibrated ? given : state.calibration.evPerChannel;
  $('calibration-note').textContent = calibrated ? '' : state.calibration.warning;
  return {
    evPerChannel,
    log: $('scale').value === 'log',
    elements: $('elements').value.split(/[\s,;]+/).filter(Boolean),
  };
}

function showUpgrade(e) {
  const what = $('upgrade-what'), go = $('upgrade-go');
  $('upgrade-out').textContent = '';
  $('upgrade-out').className = '';
  go.disabled = true;
  if (e.error) { what.textContent = `${e.path}: ${e.error}`; return; }
  if (!e.info) return;
  const kind = state.catalogue.kinds.find((k) => k.name === e.info.kind);
  if (e.info.current !== false || !kind?.has_upgrades) {
    what.textContent = `${e.path}: ${kindTitle(e.info.kind)}, version ${e.info.version}: nothing to upgrade.`;
    return;
  }
  what.textContent = `${e.path}: ${kindTitle(e.info.kind)}, version ${e.info.version} (not current: ${kind.written_version}). `
    + 'The upgraded copy is downloaded; the file itself stays as it is.';
  go.disabled = false;
}

async function upgradeCurrent() {
  const e = state.current;
  const out = $('upgrade-out');
  try {
    const upgraded = await state.vorufi.upgrade(e.file.name, await bytesOf(e));
    download(new Blob([upgraded], { type: 'application/octet-stream' }), e.file.name);
    out.className = '';
    out.textContent = `upgraded: ${e.file.name}, ${upgraded.length} bytes, downloaded`;
  } catch (err) {
    out.className = 'error';
    out.textContent = failure(err);
  }
}

function download(blob, name) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(blob);
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

function refreshDiffChoices() {
  const a = $('diff-a'), b = $('diff-b');
  const keep = [a.value, b.value];
  const options = () => state.entries.filter((e) => !e.error).map((e) =>
    Object.assign(document.createElement('option'), { value: e.id, textContent: e.path }));
  a.replaceChildren(...options());
  b.replaceChildren(...options());
  const marked = [...state.marked];
  const pick = (sel, want, fallback) => {
    if (want !== undefined) sel.value = want.id;
    else if (keep[fallback]) sel.value = keep[fallback];
    else if (sel.options.length > fallback) sel.selectedIndex = fallback;
  };
  pick(a, marked[0], 0);
  pick(b, marked[1], 1);
}

async function diffChosen() {
  const out = $('diff-out');
  const a = state.entries[Number($('diff-a').value)], b = state.entries[Number($('diff-b').value)];
  if (!a || !b) return;
  try {
    const d = await state.vorufi.diff(a.file.name, await bytesOf(a), b.file.name, await bytesOf(b));
    out.replaceChildren(renderDiff(a.path, b.path, d));
  } catch (err) {
    out.replaceChildren(Object.assign(document.createElement('p'),
      { className: 'error', textContent: failure(err) }));
  }
}

// ---- start -----------------------------------------------------------------

function wire() {
  const take = async (input) => {
    const folder = input.id === 'pick-folder';
    const items = [...input.files]
      .filter((f) => !folder || knownExtension(f.name))
      .map((file) => ({ file, path: file.webkitRelativePath || file.name }));
    input.value = '';
    if (items.length) await addFiles(items);
  };
  $('pick-files').addEventListener('change', (ev) => take(ev.target));
  $('pick-folder').addEventListener('change', (ev) => take(ev.target));
  document.addEventListener('dragover', (ev) => { ev.preventDefault(); document.body.classList.add('dragging'); });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', async (ev) => {
    ev.preventDefault();
    document.body.classList.remove('dragging');
    const items = await droppedFiles(ev.dataTransfer);
    if (items.length) await addFiles(items);
  });

  $('filter').addEventListener('input', (ev) => { state.filter = ev.target.value; refreshTable(); });
  for (const b of document.querySelectorAll('#files th button')) {
    b.addEventListener('click', () => {
      const key = b.dataset.key;
      state.sort = { key, dir: state.sort.key === key ? -state.sort.dir : 1 };
      refreshTable();
    });
  }
  $('files').addEventListener('click', (ev) => {
    const tr = ev.target.closest('tbody tr');
    if (!tr) return;
    const e = entryOf(tr);
    if (ev.target.type === 'checkbox') { toggleMark(e); return; }
    $('table-box').focus({ preventScroll: true });
    open(e);
  });
  $('table-box').addEventListener('keydown', (ev) => {
    if (ev.target !== $('table-box')) return;
    const page = Math.max(1, Math.floor($('table-box').clientHeight / 24) - 1);
    const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page,
                    Home: -Infinity, End: Infinity };
    if (ev.key in moves) {
      ev.preventDefault();
      const step = moves[ev.key];
      if (Number.isFinite(step)) moveBy(step);
      else if (state.shown.length) open(state.shown[step < 0 ? 0 : state.shown.length - 1]);
    } else if (ev.key === ' ' && state.current) {
      ev.preventDefault();
      toggleMark(state.current);
    } else if (ev.key === 'Enter' && state.current) {
      ev.preventDefault();
      showView('sections');
    }
  });
  const tabs = [...document.querySelectorAll('[role=tab]')];
  for (const tab of tabs) {
    tab.addEventListener('click', () => showView(tab.id.slice(4)));
    tab.addEventListener('keydown', (ev) => {
      const step = { ArrowRight: 1, ArrowLeft: -1 }[ev.key];
      if (!step) return;
      const next = tabs[(tabs.indexOf(tab) + step + tabs.length) % tabs.length];
      next.focus();
      showView(next.id.slice(4));
    });
  }
  for (const id of ['ev-per-channel', 'scale', 'elements']) {
    $(id).addEventListener('change', drawSpectra);
  }
  $('save-png').addEventListener('click', () => plot && download(plot.png(), 'spectrum.png'));
  $('save-svg').addEventListener('click', () => plot && download(plot.svg(), 'spectrum.svg'));
  $('diff-go').addEventListener('click', diffChosen);
  $('upgrade-go').addEventListener('click', upgradeCurrent);
}

async function start() {
  wire();
  const [vorufi, lines] = await Promise.all([
    createVorufi(),
    fetch('xray-lines.json').then((r) => r.json()),
  ]);
  state.vorufi = vorufi;
  state.lines = lines;
  state.catalogue = await vorufi.kinds();
  state.kindTitles = new Map(state.catalogue.kinds.map((k) => [k.name, k.title]));
  state.extensions = new Set(state.catalogue.kinds.flatMap((k) => k.extensions));
  state.calibration = calibrationOf(state.catalogue);
  $('ev-per-channel').placeholder = String(state.calibration.evPerChannel);
  // For users' scripts: the module's calls, each returning a Promise.
  window.vorufi = Object.freeze({
    inspect: (...a) => vorufi.inspect(...a),
    info: (...a) => vorufi.info(...a),
    diff: (...a) => vorufi.diff(...a),
    upgrade: (...a) => vorufi.upgrade(...a),
    spectrum: (...a) => vorufi.spectrum(...a),
    kinds: () => vorufi.kinds(),
  });
  window.vorufiPage = {
    get listing() { return state.listing; },
    get lastPlot() { return state.lastPlot; },
    get plots() { return state.plots; },
  };
  $('status').textContent = 'ready: pick or drop files';
  document.body.dataset.ready = 'true';
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('sw.js').catch(() => {});
  }
}

// The files keep no calibration: without one given, the axis is the
// catalogue's default, said to be an assumption as the command says it.
function calibrationOf(catalogue) {
  const evPerChannel = catalogue.default_ev_per_channel;
  return {
    evPerChannel,
    warning: `no eV per channel given: the axis is ${catalogue.assumed_calibration}`,
  };
}

start().catch((err) => {
  $('status').textContent = `the library could not be loaded: ${failure(err)}`;
  $('status').className = 'error';
});
