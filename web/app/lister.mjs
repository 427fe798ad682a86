// A worker that judges its share of a folder's files with its own instance
// of the module, so that a large folder is read on several cores.
// Takes {id, files}, answers {id, results} in the same order.
import { createVorufi } from './vorufi.mjs';
import { judge } from './judge.mjs';

const vorufi = createVorufi();

self.onmessage = async ({ data: { id, files } }) => {
  const v = await vorufi;
  const results = [];
  for (const file of files) results.push(await judge(v, file));
  self.postMessage({ id, results });
};
