// Speed under Node against the native library in the same run: a stream of
// noise converted in blocks of 4096 input frames (the copies in and out of
// the module's memory included), million input frames per second, the best
// of five runs. The native figures come from native/throughput, built by
// scripts/build-wasm, on its default path and on the SSE2 path
// (QUILVANE_KERNEL=portable). A measurement, not a test.
//
//   node bench/throughput.mjs [CHANNELS] [IN_RATE] [OUT_RATE] [SECONDS]
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { createQuilvane } from '../src/index.js';

const [channels = 2, inRate = 44100, outRate = 48000, seconds = 10] = process.argv.slice(2).map(Number);
const nativeDir = process.env.QUILVANE_WASM_NATIVE ?? fileURLToPath(new URL('../../build/wasm/native', import.meta.url));

function packageSpeed(q, converter) {
  const frames = inRate * seconds, input = new Float32Array(frames * channels);
  let x = 1;
  for (let i = 0; i < input.length; ++i) {
    x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
    input[i] = (x | 0) * 2 ** -32;
  }
  const block = 4096, ratio = outRate / inRate, output = new Float32Array((Math.floor(block * ratio) + 64) * channels);
  let best = 0;
  for (let run = 0; run < 5; ++run) {
    const r = new q.Resampler({ converter, channels, ratio });
    const start = performance.now();
    for (let used = 0; used < frames;)
      used += r.processBlock(input.subarray(used * channels, Math.min(used + block, frames) * channels), output).inputFramesUsed;
    best = Math.max(best, frames / ((performance.now() - start) / 1000) / 1e6);
    r.free();
  }
  return best;
}

function nativeSpeed(converter, kernel) {
  const env = { ...process.env };
  if (kernel) env.QUILVANE_KERNEL = kernel;
  else delete env.QUILVANE_KERNEL;
  return Number(execFileSync(join(nativeDir, 'throughput'), [converter, channels, inRate, outRate, seconds].map(String), { env, encoding: 'utf8' }));
}

const simd = await createQuilvane({ simd: true, best: true });
const scalar = await createQuilvane({ simd: false, best: true });
console.log(`${channels} ch, ${inRate} -> ${outRate} Hz, blocks of 4096 frames: million input frames per second`);
console.log('converter  wasm-simd  wasm-scalar  native-sse2  native-default  simd/sse2');
for (const [id, name] of [[0, 'best'], [1, 'medium'], [2, 'fastest'], [3, 'zoh'], [4, 'linear']]) {
  const s = packageSpeed(simd, id), c = packageSpeed(scalar, id);
  const p = nativeSpeed(id, 'portable'), d = nativeSpeed(id);
  console.log(`${name.padEnd(9)}  ${s.toFixed(1).padStart(9)}  ${c.toFixed(1).padStart(11)}  ${p.toFixed(1).padStart(11)}  ${d.toFixed(1).padStart(14)}  ${(s / p).toFixed(2).padStart(9)}`);
}
