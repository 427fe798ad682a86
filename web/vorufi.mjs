// The workstation's files in a page (or under node), read, compared and
// upgraded by the library's own code and the vorufi command's inspector,
// compiled to WebAssembly (vorufi_wasm.mjs and vorufi_wasm.wasm beside
// this file). Every answer is the command's: inspect() is `vorufi show
// --json`, info() one entry of `vorufi info --json`, diff() `vorufi diff
// --json`, upgrade() the bytes `vorufi upgrade` leaves; a failure rejects
// with an Error whose message is the command's words (and `.file`,
// `.cause` as the inspector gives them). Nothing here decides anything
// about a file: bytes go in under the file's name, the module answers.
//
// A file's name tells its kind as on the command line (its extension);
// it is also the full path that an upgraded spectrum stores in its
// file_name field (a page gives the bare name).

const moduleUrl = new URL('./vorufi_wasm.mjs', import.meta.url);

function fileError(document) {
  const error = new Error(document.error);
  error.file = document.file;
  error.cause = document.cause;
  if (document.errno !== undefined) error.errno = document.errno;
  return error;
}

// options: {moduleUrl} to load the module from elsewhere, and anything
// the module's factory takes (locateFile, wasmBinary).
export async function createVorufi(options = {}) {
  const { moduleUrl: url = moduleUrl, ...factoryOptions } = options;
  const { default: createVorufiModule } = await import(url.toString());
  if (typeof process === 'object' && process.versions?.node) {
    // What the module looks for under node (see node_pre.js).
    const { createRequire } = await import('node:module');
    const { fileURLToPath } = await import('node:url');
    factoryOptions.nodeRequire = createRequire(url);
    factoryOptions.nodeDirname = fileURLToPath(new URL('.', url));
    // Node's fetch takes no file: URL, which the module would fetch.
    if (!factoryOptions.wasmBinary) {
      const { readFile } = await import('node:fs/promises');
      factoryOptions.wasmBinary = await readFile(new URL('./vorufi_wasm.wasm', url));
    }
  }
  const m = await createVorufiModule(factoryOptions);

  // A C string on the module's heap for the duration of `use`.
  function withStrings(strings, use) {
    const pointers = strings.map((s) => {
      if (s === null || s === undefined) return 0;
      const n = m.lengthBytesUTF8(s) + 1;
      const p = m._malloc(n);
      m.stringToUTF8(s, p, n);
      return p;
    });
    try {
      return use(...pointers);
    } finally {
      for (const p of pointers) if (p) m._free(p);
    }
  }

  // The inspector's document; an error document rejects.
  function documentOf(pointer) {
    if (!pointer) throw new Error('out of memory');
    const text = m.UTF8ToString(pointer);
    m._vorufi_inspect_free(pointer);
    const document = JSON.parse(text);
    if (document && typeof document === 'object' && 'error' in document && 'cause' in document)
      throw fileError(document);
    return document;
  }

  function put(name, bytes) {
    const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    const p = m._malloc(Math.max(data.length, 1));
    m.HEAPU8.set(data, p);
    try {
      withStrings([name], (n) => m._vorufi_web_put(n, p, data.length));
    } finally {
      m._free(p);
    }
  }

  function take(name) {
    return withStrings([name], (n) => {
      const size = m._malloc(4);
      try {
        const p = m._vorufi_web_take(n, size);
        if (!p) return null;
        const length = m.HEAPU32[size >> 2];
        const out = m.HEAPU8.slice(p, p + length);
        m._free(p);
        return out;
      } finally {
        m._free(size);
      }
    });
  }

  function remove(name) {
    withStrings([name], (n) => m._vorufi_web_remove(n));
  }

  // Runs `work` with the files in the store, and empties it again.
  function withFiles(files, work) {
    const names = files.map(([name]) => name);
    if (new Set(names).size !== names.length) throw new Error(`two files named ${names[0]}`);
    for (const [name, bytes] of files) put(name, bytes);
    try {
      return work();
    } finally {
      for (const name of names) remove(name);
    }
  }

  // Each call answers as a Promise, rejected with the command's words.
  const promised = (f) => (...args) => {
    try {
      return Promise.resolve(f(...args));
    } catch (error) {
      return Promise.reject(error);
    }
  };

  const catalogue = documentOf(m._vorufi_inspect_kinds());

  return {
    // `vorufi show --json FILE` (options.partial: --partial;
    // options.encoding: --encoding cp1252|utf-8|latin-1).
    inspect: promised((name, bytes, { partial = false, encoding = null } = {}) =>
      withFiles([[name, bytes]], () =>
        withStrings([name, encoding], (n, e) =>
          documentOf(m._vorufi_inspect_read(n, 0, 0, partial ? 1 : 0, e))))),

    // One element of `vorufi info --json FILE`.
    info: promised((name, bytes) =>
      withFiles([[name, bytes]], () =>
        withStrings([name], (n) => documentOf(m._vorufi_inspect_identify(n, 0))))),

    // `vorufi diff --json A B` (the two names must differ).
    diff: promised((nameA, bytesA, nameB, bytesB) =>
      withFiles([[nameA, bytesA], [nameB, bytesB]], () =>
        withStrings([nameA, nameB], (a, b) => documentOf(m._vorufi_inspect_diff(a, b, 0))))),

    // The bytes `vorufi upgrade` makes of the file, stored under `name`
    // as its full path; rejects for a file already current, damaged or of
    // a kind without upgrade.
    upgrade: promised((name, bytes) =>
      withFiles([[name, bytes]], () => {
        withStrings([name], (n) => documentOf(m._vorufi_web_upgrade(n)));
        return take(name);
      })),

    // A whole spectrum for plotting: {label, version, channels: Int32Array}
    // as read_spc_data delivers the channels and `show` the label.
    spectrum: promised((name, bytes, { encoding = null } = {}) =>
      withFiles([[name, bytes]], () => {
        const s = withStrings([name, encoding], (n, e) =>
          documentOf(m._vorufi_web_spectrum(n, e)));
        return { ...s, channels: Int32Array.from(s.channels) };
      })),

    // The inspector's catalogue: kinds, exports, statuses, constants,
    // default_encoding, and default_ev_per_channel (the files keep no
    // calibration: an axis drawn without one given says it assumes this).
    kinds: () => catalogue,
  };
}
