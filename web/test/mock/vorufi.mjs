// Stand-in for the WebAssembly module until it lands: the same calls,
// answered by the test server running the native command. Development only.
async function call(op, params, ...bodies) {
  const body = new Blob(bodies);
  const q = new URLSearchParams({ ...params, lengthA: bodies[0]?.length ?? 0 });
  const r = await fetch(`/__mock/${op}?${q}`, { method: 'POST', body });
  if (r.status === 500) throw new Error(await r.text());
  return r;
}

export async function createVorufi() {
  return {
    inspect: async (name, bytes) => (await call('inspect', { name }, bytes)).json(),
    info: async (name, bytes) => (await call('info', { name }, bytes)).json(),
    diff: async (nameA, a, nameB, b) => (await call('diff', { name: nameA, nameB }, a, b)).json(),
    upgrade: async (name, bytes) => new Uint8Array(await (await call('upgrade', { name }, bytes)).arrayBuffer()),
    spectrum: async (name, bytes) => {
      const s = await (await call('spectrum', { name }, bytes)).json();
      return { label: s.label, channels: Int32Array.from(s.channels) };
    },
    kinds: async () => (await call('kinds', {})).json(),
  };
}
