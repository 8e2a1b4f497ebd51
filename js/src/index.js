// The converters in JavaScript: a thin layer over the WebAssembly build of
// the library, which gives the native build's samples bit for bit. The
// module is instantiated here, without emscripten's glue, so that the same
// code runs in Node, in a page and in an AudioWorklet.
import { Quilvane } from './quilvane.js';
import { simdSupported } from './simd.js';
import { readPackageFile } from './files.js';

export { Quilvane, simdSupported };
export { QuilvaneError } from './errors.js';
export { CONVERTERS, converterId } from './converters.js';
export { outputFrames } from './length.js';

// The module's file, next to this one.
export function moduleUrl(simd = simdSupported()) {
  return new URL(simd ? '../dist/quilvane-simd.wasm' : '../dist/quilvane.wasm', import.meta.url);
}

export function bestTableUrl() {
  return new URL('../dist/quilvane-best.bin', import.meta.url);
}

export async function compileModule(simd = simdSupported()) {
  return WebAssembly.compile(await readPackageFile(moduleUrl(simd)));
}

// Loads the module (the SIMD build where the runtime has 128-bit SIMD, else
// the scalar one, or as options.simd says) and, with options.best, best's
// table. options.module: an already compiled module, used as it is.
export async function createQuilvane(options = {}) {
  const module = options.module ?? (await compileModule(options.simd ?? simdSupported()));
  const q = new Quilvane(module, options);
  if (options.best)
    await q.loadBest(options.best === true ? undefined : options.best);
  return q;
}
