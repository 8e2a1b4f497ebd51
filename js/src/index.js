// The converters in JavaScript: a thin layer over the WebAssembly build of
// the library, which gives the native build's samples bit for bit. The
// module is instantiated here, without emscripten's glue, so that the same
// code runs in Node, in a page and in an AudioWorklet.
import { Quilvane } from './quilvane.js';
import { simdSupported } from './simd.js';
import { compileModule } from './load.js';

export { Quilvane, simdSupported };
export { QuilvaneError } from './errors.js';
export { CONVERTERS, converterId } from './converters.js';
export { outputFrames } from './length.js';
export { moduleUrl, bestTableUrl, compileModule } from './load.js';
export { createResamplerNode } from './node.js';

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
