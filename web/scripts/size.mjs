// Prints each built file's size as built and as the host stores it
// (Brotli, quality 11, 22-bit window).
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';

const dist = new URL('../dist/', import.meta.url).pathname;

function* files(dir) {
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) yield* files(path);
    else yield path;
  }
}

let decoded = 0;
let stored = 0;
for (const path of files(dist)) {
  const bytes = readFileSync(path);
  const packed = brotliCompressSync(bytes, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: 11,
      [constants.BROTLI_PARAM_LGWIN]: 22,
      [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  });
  decoded += bytes.length;
  stored += packed.length;
  console.log(`/${relative(dist, path)}\t${bytes.length}\t${packed.length}`);
}
console.log(`total\t${decoded}\t${stored}`);
