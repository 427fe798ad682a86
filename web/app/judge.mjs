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
    if (info.kind !== 'spc') return { info };
    try {
      return { info, label: (await vorufi.spectrum(file.name, bytes)).label };
    } catch {
      return { info }; // a spectrum too damaged to read has its damage said already
    }
  } catch (err) {
    return { error: failure(err) };
  }
}
