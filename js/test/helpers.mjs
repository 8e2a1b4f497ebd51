// What the package's tests share: both builds of the module, the native
// reference programs, and the test signals.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { createQuilvane } from '../src/index.js';

export const repoRoot = fileURLToPath(new URL('../../', import.meta.url));

// The native build of scripts/build-wasm (its native/ folder).
export const nativeDir = process.env.QUILVANE_WASM_NATIVE ?? join(repoRoot, 'build/wasm/native');
export const nativeTool = (name) => {
  const path = name === 'quilvane-resample' ? join(nativeDir, 'quilvane/tools', name) : join(nativeDir, name);
  if (!existsSync(path))
    throw new Error(`${path} is missing: run scripts/build-wasm first`);
  return path;
};

// Both modules, each with best's table.
export async function bothBuilds(options = {}) {
  return [
    ['simd', await createQuilvane({ simd: true, best: true, ...options })],
    ['scalar', await createQuilvane({ simd: false, best: true, ...options })],
  ];
}

// Deterministic noise in [-1, 1), from a 32-bit LCG.
export function noise(samples, seed) {
  const out = new Float32Array(samples);
  let x = (seed * 2654435761) >>> 0;
  for (let i = 0; i < samples; ++i) {
    x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
    out[i] = (x | 0) * 2 ** -31;
  }
  return out;
}

export function bytesOf(floats) {
  return Buffer.from(floats.buffer, floats.byteOffset, floats.byteLength);
}

// Runs fn(dir) with a fresh temporary folder, removed afterwards.
export function withTempDir(fn) {
  const dir = mkdtempSync(join(tmpdir(), 'quilvane-js-'));
  try {
    return fn(dir);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The native library's push-mode conversion of a stream (stream_driver).
export function nativeStream({ converter, channels, input, inBlock, outCap, ratios }) {
  return withTempDir((dir) => {
    writeFileSync(join(dir, 'in.f32'), bytesOf(input));
    const summary = execFileSync(nativeTool('stream_driver'), [
      converter, channels, join(dir, 'in.f32'), join(dir, 'out.f32'), inBlock, outCap,
      ...ratios.map((r) => r.toPrecision(17)),
    ].map(String), { encoding: 'utf8' }).trim();
    const bytes = readFileSync(join(dir, 'out.f32'));
    return { summary, output: new Float32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength / 4) };
  });
}

// The same loop through the package: call k at ratios[k % n], at most
// inBlock frames offered, room for outCap.
export function packageStream(resampler, { input, inBlock, outCap, ratios }) {
  const C = resampler.channels, frames = input.length / C;
  const out = new Float32Array(outCap * C), pieces = [];
  let used = 0, made = 0, calls = 0;
  for (;;) {
    const offered = Math.min(inBlock, frames - used);
    const endOfInput = used + offered === frames;
    const r = resampler.processBlock(input.subarray(used * C, (used + offered) * C), out, {
      ratio: ratios[calls % ratios.length], endOfInput,
    });
    ++calls;
    used += r.inputFramesUsed;
    made += r.outputFramesMade;
    pieces.push(out.slice(0, r.outputFramesMade * C));
    if (endOfInput && r.outputFramesMade === 0)
      break;
    if (calls > 1e6)
      throw new Error('stalled');
  }
  const output = new Float32Array(made * C);
  let at = 0;
  for (const p of pieces) {
    output.set(p, at);
    at += p.length;
  }
  return { summary: `calls=${calls} used=${used} made=${made}`, output };
}

// The index of the first sample where two arrays differ in their bits, or -1.
export function firstDifference(a, b) {
  const x = new Uint32Array(a.buffer, a.byteOffset, a.length), y = new Uint32Array(b.buffer, b.byteOffset, b.length);
  const n = Math.min(x.length, y.length);
  for (let i = 0; i < n; ++i)
    if (x[i] !== y[i])
      return i;
  return x.length === y.length ? -1 : n;
}

export { writeFileSync, readFileSync, join };
