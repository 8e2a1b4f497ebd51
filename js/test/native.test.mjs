// Random streams converted by the package and by the native library: the
// same samples, bit for bit, in both builds of the module, for every
// converter, several channel counts, constant and moving ratios and block
// shapes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';

import { createQuilvane } from '../src/index.js';
import {
  bothBuilds, bytesOf, firstDifference, join, nativeStream, nativeTool, noise, packageStream, readFileSync,
  withTempDir, writeFileSync,
} from './helpers.mjs';

// converter, channels, frames, ratios (call k takes ratios[k % n]), blocks.
const streams = [
  [0, 1, 30000, [48000 / 44100], 4096, 4096],
  [0, 2, 20000, [0.5], 1000, 333],
  [0, 6, 6000, [1.7, 0.9], 701, 500],
  [1, 1, 40000, [44100 / 48000], 4096, 4096],
  [1, 2, 40000, [48000 / 44100, 0.25, 3.0], 512, 2000],
  [1, 4, 10000, [2.0], 1, 7],
  [1, 7, 8000, [0.3, 2.5], 97, 333],
  [2, 1, 50000, [1 / 256, 256], 10000, 5000],
  [2, 2, 30000, [96000 / 44100], 4096, 8192],
  [2, 3, 9000, [1.25, 0.8], 300, 64],
  [2, 16, 3000, [0.7], 128, 128],
  [3, 1, 20000, [1.5, 0.75], 4096, 1000],
  [3, 5, 9000, [48000 / 44100], 250, 250],
  [4, 2, 20000, [0.9, 1.1], 13, 17],
  [4, 8, 6000, [3.3], 1000, 3000],
];

const builds = await bothBuilds();

for (const [converter, channels, frames, ratios, inBlock, outCap] of streams) {
  const input = noise(frames * channels, converter * 1000 + channels * 10 + ratios.length);
  const job = { converter, channels, input, inBlock, outCap, ratios };
  const name = `converter ${converter}, ${channels} ch, ratios ${ratios.map((r) => r.toFixed(4)).join('/')}, blocks ${inBlock}/${outCap}`;
  test(name, () => {
    const native = nativeStream(job);
    assert.match(native.summary, /^calls=/);
    for (const [build, q] of builds) {
      const r = new q.Resampler({ converter, channels });
      try {
        const mine = packageStream(r, job);
        assert.equal(mine.summary, native.summary, build);
        assert.equal(firstDifference(mine.output, native.output), -1, `${build}: first differing sample`);
      } finally {
        r.free();
      }
    }
  });
}

// The fast kernel of the module against its plain reference loop, as the
// native suite checks each fast path: equal bits for every channel count
// the sinc routines specialise, and one they do not.
test('the fast sinc kernel gives the plain kernel\'s bits in both builds', async () => {
  for (const simd of [true, false]) {
    const fast = await createQuilvane({ simd, best: true });
    const plain = await createQuilvane({ simd, best: true, kernel: 'plain' });
    for (const converter of [0, 1, 2])
      for (const channels of [1, 2, 3, 4, 6, 9]) {
        const input = noise(3000 * channels, 7 * converter + channels);
        const job = { input, inBlock: 500, outCap: 600, ratios: [1.1, 0.6, 2.0] };
        const outputs = [fast, plain].map((q) => {
          const r = new q.Resampler({ converter, channels });
          try {
            return packageStream(r, job).output;
          } finally {
            r.free();
          }
        });
        assert.equal(firstDifference(outputs[0], outputs[1]), -1, `simd ${simd}, converter ${converter}, ${channels} ch`);
      }
  }
});

// resample() against quilvane-resample on a raw float file: the same
// samples and the same length.
const files = [
  ['best', 2, 44100, 48000, 30011],
  ['medium', 1, 48000, 44100, 48000],
  ['fastest', 3, 22050, 96000, 5000],
  ['zoh', 2, 8000, 44100, 4097],
  ['linear', 1, 96000, 8000, 9999],
  ['medium', 2, 44100, 44100, 1000],
];

for (const [converter, channels, inRate, outRate, frames] of files) {
  test(`resample() as quilvane-resample: ${converter}, ${channels} ch, ${inRate} -> ${outRate}, ${frames} frames`, () => {
    const input = noise(frames * channels, inRate + frames);
    const expected = withTempDir((dir) => {
      writeFileSync(join(dir, 'in.raw'), bytesOf(input));
      execFileSync(nativeTool('quilvane-resample'), [join(dir, 'in.raw'), join(dir, 'out.raw'), '--in-rate', String(inRate),
        '--channels', String(channels), '--encoding', 'float', '--rate', String(outRate), '-c', converter, '-q']);
      const b = readFileSync(join(dir, 'out.raw'));
      return new Float32Array(b.buffer, b.byteOffset, b.byteLength / 4);
    });
    for (const [build, q] of builds) {
      const out = q.resample(input, { channels, inRate, outRate, converter });
      assert.equal(out.length, expected.length, build);
      assert.equal(firstDifference(out, expected), -1, build);
    }
  });
}
