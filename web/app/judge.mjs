// What the table shows of one file: the module's info, and a spectrum's
// label; or the module's words for why the file could not be taken.
export function failure(err) {
  return err instanceof Error ? err.message : `the library failed (${String(err)})`;
}

export async function judge(vorufi, file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  try {
    const info = await vorufi.info(file.name, bytes);
    if (info.error) return { error: info.error };
    const out = { info };
    if (info.kind === 'spc' && !info.damaged) out.label = (await vorufi.spectrum(file.name, bytes)).label;
    return out;
  } catch (err) {
    return { error: failure(err) };
  }
}
