// The package's interface: the one-call conversion's length, the streaming
// object's life (process and drain, clone, reset, a moving ratio), the
// sample helpers, best's table on demand.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { createQuilvane, moduleUrl, outputFrames, simdSupported, CONVERTERS, QuilvaneError } from '../src/index.js';
import { firstDifference, noise, packageStream } from './helpers.mjs';

const q = await createQuilvane({ best: true });

test('the SIMD probe finds the 128-bit SIMD that this Node has, and the SIMD module is chosen', () => {
  assert.equal(simdSupported(), true);
  assert.match(moduleUrl().pathname, /quilvane-simd\.wasm$/);
  assert.match(moduleUrl(false).pathname, /quilvane\.wasm$/);
});

test('the output length is round(frames x out / in), halves up, as the file tool makes it', () => {
  const cases = [
    [44100, 44100, 48000, 48000],
    [1, 44100, 48000, 1],
    [147, 48000, 44100, 135],   // 135.05
    [3, 2, 1, 2],               // 1.5 rounds up
    [5, 4, 2, 3],               // 2.5 rounds up, not to even
    [0, 44100, 48000, 0],
    [2 ** 40 + 1, 3, 7, Math.round(((2 ** 40 + 1) * 7) / 3)],
  ];
  for (const [frames, inRate, outRate, expected] of cases)
    assert.equal(outputFrames(frames, inRate, outRate), expected, `${frames} frames ${inRate} -> ${outRate}`);
});

test('resample() makes that many frames with every converter, and copies at equal rates', () => {
  const input = noise(2 * 4410, 3);
  for (const converter of Object.keys(CONVERTERS)) {
    assert.equal(q.resample(input, { channels: 2, inRate: 44100, outRate: 48000, converter }).length, 2 * 4800);
    assert.equal(q.resample(input, { channels: 2, inRate: 44100, outRate: 8000, converter }).length, 2 * 800);
  }
  const same = q.resample(input, { channels: 2, inRate: 44100, outRate: 44100 });
  assert.notEqual(same, input);
  assert.equal(firstDifference(same, input), -1);
});

test('process() and drain() give the stream that single blocks give', () => {
  const input = noise(2 * 10000, 5);
  for (const converter of ['best', 'medium', 'linear']) {
    const whole = new q.Resampler({ converter, channels: 2 });
    const reference = packageStream(whole, { input, inBlock: 10000, outCap: 20000, ratios: [1.5] }).output;
    whole.free();
    const r = new q.Resampler({ converter, channels: 2, ratio: 1.5 });
    const pieces = [];
    for (let at = 0; at < input.length; at += 2 * 1234)
      pieces.push(r.process(input.subarray(at, at + 2 * 1234)));
    pieces.push(r.drain());
    r.free();
    const joined = Float32Array.from(pieces.flatMap((p) => [...p]));
    assert.equal(firstDifference(joined, reference), -1, converter);
  }
});

test('a long input at a high ratio goes through in bounded blocks, as one stream', () => {
  const input = noise(200000, 4);
  const r = new q.Resampler({ converter: 'linear', channels: 1, ratio: 256 });
  const out = [r.process(input), r.drain()];
  r.free();
  const reference = new q.Resampler({ converter: 'linear', channels: 1 });
  const expected = packageStream(reference, { input, inBlock: 4096, outCap: 1 << 20, ratios: [256] }).output;
  reference.free();
  assert.equal(out[0].length + out[1].length, expected.length);
  assert.equal(firstDifference(out[0], expected.subarray(0, out[0].length)), -1);
  assert.equal(firstDifference(out[1], expected.subarray(out[0].length)), -1);
  // The module's memory holds a block's output, not the whole call's 200 MB.
  assert.ok(q.exports.memory.buffer.byteLength < 150 * 2 ** 20, `${q.exports.memory.buffer.byteLength} bytes`);
});

test('a clone goes on from where its original was, and reset() starts a new stream', () => {
  const input = noise(3 * 6000, 11);
  const half = input.subarray(0, 3 * 3000), rest = input.subarray(3 * 3000);
  for (const converter of ['fastest', 'zoh']) {
    const r = new q.Resampler({ converter, channels: 3, ratio: 0.75 });
    const first = r.process(half);
    const copy = r.clone();
    const a = [...r.process(rest), ...r.drain()];
    const b = [...copy.process(rest), ...copy.drain()];
    assert.deepEqual(b, a, converter);
    copy.free();
    r.reset();
    assert.deepEqual([...r.process(half)], [...first], `${converter} after reset`);
    r.free();
  }
});

test('a moving ratio ramps across each block; setRatio() jumps', () => {
  const input = noise(48000, 2);
  const r = new q.Resampler({ converter: 'linear', channels: 1 });
  let made = 0;
  for (let k = 0; k < 100; ++k)
    made += r.process(input.subarray(480 * k, 480 * (k + 1)), { ratio: 1 + k / 100 }).length;
  r.free();
  // Between the frames at the lowest and highest ratio (48000 and 95520).
  assert.ok(made > 48000 * 1.2 && made < 48000 * 1.8, `${made}`);
  const ramped = new q.Resampler({ converter: 'linear', ratio: 1 }), jumped = new q.Resampler({ converter: 'linear', ratio: 1 });
  ramped.process(input.subarray(0, 1000));
  jumped.process(input.subarray(0, 1000));
  jumped.setRatio(2);
  const a = ramped.process(input.subarray(1000, 2000), { ratio: 2 }), b = jumped.process(input.subarray(1000, 2000), { ratio: 2 });
  assert.ok(b.length > a.length, `${b.length} frames at 2 against ${a.length} ramping from 1`);
  assert.equal(b.length, 2000);
  ramped.free();
  jumped.free();
});

test('the sample helpers scale by full scale and clip', () => {
  assert.deepEqual([...q.shortToFloat(Int16Array.of(0, 16384, -32768, 32767))], [0, 0.5, -1, 32767 / 32768]);
  assert.deepEqual([...q.floatToShort(Float32Array.of(0, 0.5, -1, 1, 2, -3))], [0, 16384, -32768, 32767, 32767, -32768]);
  assert.deepEqual([...q.intToFloat(Int32Array.of(0, 2 ** 30, -(2 ** 31)))], [0, 0.5, -1]);
  assert.deepEqual([...q.floatToInt(Float32Array.of(0, 0.5, -1, 1, 7))], [0, 2 ** 30, -(2 ** 31), 2 ** 31 - 1, 2 ** 31 - 1]);
  assert.equal(q.shortToFloat(new Int16Array(0)).length, 0);
});

test('names, descriptions, messages and version come from the library', () => {
  assert.match(q.version, /^quilvane-0\.2\.2/);
  assert.equal(q.name('best'), q.name(0));
  assert.equal(q.name('best'), 'Best Sinc Interpolator');
  assert.ok(q.description('linear').length > 0);
  assert.equal(q.strerror(6), 'SRC ratio outside [1/256, 256] range.');
  assert.equal(q.strerror(999), null);
  assert.equal(q.isValidRatio(256), true);
  assert.equal(q.isValidRatio(NaN), false);
});

test("best's table is loaded only on demand and must be the right file", async () => {
  const fresh = await createQuilvane();
  assert.equal(fresh.bestLoaded, false);
  assert.throws(() => new fresh.Resampler({ converter: 'best' }), /best's table is not loaded/);
  assert.throws(() => fresh.resample(new Float32Array(10), { inRate: 1, outRate: 2 }), /best's table is not loaded/);
  // The other converters need no table.
  assert.equal(fresh.resample(new Float32Array(10), { inRate: 1, outRate: 2, converter: 'fastest' }).length, 20);
  assert.throws(() => fresh.setBestTable(new Uint8Array(1000)), /not best's table/);
  assert.throws(() => fresh.setBestTable(new Uint8Array(1360960)), /not best's table/);
  // The real file with one bit of one coefficient flipped.
  const { readFileSync } = await import('node:fs');
  const damaged = new Uint8Array(readFileSync(new URL('../dist/quilvane-best.bin', import.meta.url)));
  damaged[4 + 4 * 1000] ^= 1;
  assert.throws(() => fresh.setBestTable(damaged), /not best's table/);
  assert.throws(() => fresh.setBestTable('table'), TypeError);
  assert.equal(fresh.bestLoaded, false);
  await fresh.loadBest();
  const input = noise(5000, 9);
  assert.equal(firstDifference(fresh.resample(input, { inRate: 3, outRate: 4 }), q.resample(input, { inRate: 3, outRate: 4 })), -1);
});

test('errors of the library carry its code and message', () => {
  assert.throws(() => new q.Resampler({ converter: 7 }), (e) => e instanceof QuilvaneError && e.code === 10 &&
    e.message === q.strerror(10));
  assert.throws(() => new q.Resampler({ converter: 'fastest', channels: 129 }), (e) => e.code === 11);
});

test('the names the tool takes besides the short ones give the same converters', () => {
  const input = noise(2 * 3000, 4);
  for (const [alias, name] of [['sinc-best', 'best'], ['sinc-medium', 'medium'], ['sinc-fastest', 'fastest'], ['hold', 'zoh']]) {
    const options = { channels: 2, inRate: 44100, outRate: 48000 };
    const got = q.resample(input, { ...options, converter: alias });
    assert.equal(firstDifference(got, q.resample(input, { ...options, converter: name })), -1, alias);
    assert.equal(new q.Resampler({ converter: alias, channels: 2 }).name, q.name(name), alias);
  }
});
