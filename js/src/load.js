// Where the package's files lie and how the module is compiled.
import { simdSupported } from './simd.js';
import { readPackageFile } from './files.js';

// The module's file, in the package's dist/.
export function moduleUrl(simd = simdSupported()) {
  return new URL(simd ? '../dist/quilvane-simd.wasm' : '../dist/quilvane.wasm', import.meta.url);
}

export function bestTableUrl() {
  return new URL('../dist/quilvane-best.bin', import.meta.url);
}

export async function compileModule(simd = simdSupported()) {
  return WebAssembly.compile(await readPackageFile(moduleUrl(simd)));
}
