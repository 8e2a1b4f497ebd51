// Bad input gives a clear exception and leaves the module working: wrong
// types, ratios the library refuses, impossible lengths, a converter used
// after free().
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { createQuilvane, outputFrames, QuilvaneError } from '../src/index.js';
import { noise } from './helpers.mjs';

const q = await createQuilvane({ best: true });
const input = noise(2 * 1000, 1);
const out = new Float32Array(2 * 2000);

// After every refusal the module still converts, to the same bits.
const reference = q.resample(input, { channels: 2, inRate: 44100, outRate: 48000, converter: 'medium' });
function moduleStillWorks() {
  const again = q.resample(input, { channels: 2, inRate: 44100, outRate: 48000, converter: 'medium' });
  assert.deepEqual(new Uint32Array(again.buffer), new Uint32Array(reference.buffer));
}

const libraryCode = (code) => (e) => e instanceof QuilvaneError && e.code === code && e.message === q.strerror(code);

const cases = [
  ['a plain array as input', (r) => r.process([0, 0]), TypeError],
  ['a Float64Array as input', (r) => r.process(new Float64Array(4)), TypeError],
  ['an output of integers', (r) => r.processBlock(input, new Int16Array(100)), TypeError],
  ['half a frame', (r) => r.process(new Float32Array(3)), RangeError],
  ['a ratio as a string', (r) => r.process(input, { ratio: '2' }), TypeError],
  ['a NaN ratio', (r) => r.process(input, { ratio: NaN }), libraryCode(6)],
  ['an infinite ratio', (r) => r.processBlock(input, out, { ratio: Infinity }), libraryCode(6)],
  ['a ratio above 256', (r) => r.process(input, { ratio: 256.0001 }), libraryCode(6)],
  ['a negative ratio', (r) => r.drain({ ratio: -1 }), libraryCode(6)],
  ['setRatio(NaN)', (r) => r.setRatio(NaN), libraryCode(6)],
];

for (const converter of ['best', 'fastest', 'zoh']) {
  for (const [what, call, expected] of cases) {
    test(`${converter}: ${what}`, () => {
      const r = new q.Resampler({ converter, channels: 2, ratio: 1.5 });
      try {
        assert.throws(() => call(r), expected);
        // The converter itself is still usable.
        assert.ok(r.process(input.subarray(0, 200)).length >= 0);
      } finally {
        r.free();
      }
      moduleStillWorks();
    });
  }
}

test('channel counts and converters that cannot be', () => {
  const refusals = [
    [{ channels: 0 }, libraryCode(11)],
    [{ channels: -3 }, libraryCode(11)],
    [{ channels: 2 ** 40 }, libraryCode(11)],
    [{ channels: 2.5 }, TypeError],
    [{ channels: '2' }, TypeError],
    [{ converter: 'sinc' }, (e) => e instanceof QuilvaneError && e.code === 10 &&
      e.message.startsWith(q.strerror(10)) && /'sinc'.*best, medium, fastest, zoh, linear, sinc-best.*hold/.test(e.message)],
    [{ converter: 5 }, libraryCode(10)],
    [{ converter: -1 }, libraryCode(10)],
    [{ converter: 2 ** 33 }, libraryCode(10)],
    [{ converter: 1.5 }, TypeError],
    [{ converter: null }, TypeError],
    [{ converter: 'medium', channels: 129 }, libraryCode(11)],
    [{ ratio: 'fast' }, TypeError],
  ];
  for (const [options, expected] of refusals)
    assert.throws(() => new q.Resampler(options), expected, JSON.stringify(options));
  // No ratio given, neither made with one nor in the call.
  const r = new q.Resampler({ converter: 'zoh', channels: 2 });
  assert.throws(() => r.process(input), TypeError);
  r.free();
  moduleStillWorks();
});

test('resample() refuses rates that are no positive numbers', () => {
  for (const [inRate, outRate] of [[0, 48000], [-44100, 48000], [44100, NaN], [44100, Infinity], ['44100', 48000], [undefined, 48000]])
    assert.throws(() => q.resample(input, { channels: 2, inRate, outRate }), RangeError, `${inRate} -> ${outRate}`);
  // A ratio the library refuses, from rates too far apart.
  assert.throws(() => q.resample(input, { channels: 2, inRate: 1, outRate: 1000, converter: 'linear' }), libraryCode(6));
  assert.throws(() => q.resample(input, { channels: 3, inRate: 1, outRate: 2 }), RangeError);
  moduleStillWorks();
});

test('outputFrames() refuses negative, fractional and huge lengths and rates that are no rates', () => {
  for (const [frames, inRate, outRate] of [[-1, 44100, 48000], [1.5, 44100, 48000], [2 ** 53, 1, 2], ['10', 1, 2],
    [10, 0, 48000], [10, 44100, -48000], [10, NaN, 48000]])
    assert.throws(() => outputFrames(frames, inRate, outRate), RangeError, `${frames} ${inRate} ${outRate}`);
});

test('a freed converter refuses every use with a clear exception, and free() twice is harmless', () => {
  const r = new q.Resampler({ converter: 'medium', channels: 2, ratio: 2 });
  r.process(input);
  r.free();
  assert.equal(r.freed, true);
  const freed = (e) => e instanceof QuilvaneError && e.code === 2 && /freed/.test(e.message);
  for (const use of [() => r.process(input), () => r.processBlock(input, out), () => r.drain(), () => r.reset(),
    () => r.clone(), () => r.setRatio(1)])
    assert.throws(use, freed);
  r.free();
  // Disposal (`using`) frees as free() does.
  const disposed = new q.Resampler({ converter: 'linear', ratio: 2 });
  disposed[Symbol.dispose ?? Symbol.for('Symbol.dispose')]();
  assert.throws(() => disposed.process(input), freed);
  moduleStillWorks();
});

test('a clone is independent of its original: freeing one leaves the other working', () => {
  const r = new q.Resampler({ converter: 'fastest', channels: 2, ratio: 0.5 });
  r.process(input);
  const copy = r.clone();
  r.free();
  assert.ok(copy.process(input).length > 0);
  copy.free();
});

test('the sample helpers take only their own array types', () => {
  for (const [fn, arg] of [['shortToFloat', new Float32Array(2)], ['floatToShort', [1, 2]], ['intToFloat', new Int16Array(2)],
    ['floatToInt', new Float64Array(2)], ['shortToFloat', null]])
    assert.throws(() => q[fn](arg), TypeError, fn);
  moduleStillWorks();
});

test('a stream drained refuses more input until reset(), without hanging', () => {
  const r = new q.Resampler({ converter: 'fastest', channels: 2, ratio: 1.25 });
  r.process(input);
  r.drain();
  assert.throws(() => r.process(input), /stream has ended/);
  r.reset();
  assert.ok(r.process(input).length > 0);
  r.free();
});
