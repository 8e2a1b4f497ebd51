// A converter dropped without free() is freed by the finalizer: the
// module's memory does not grow with every forgotten converter.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import { setTimeout as sleep } from 'node:timers/promises';

import { createQuilvane } from '../src/index.js';

setFlagsFromString('--expose-gc');
const gc = runInNewContext('gc');

test('forgotten converters are freed after collection', async () => {
  const q = await createQuilvane();
  // A medium converter of 128 channels holds about 18 MB of the module's
  // memory; forty of them kept would need 700 MB.
  for (let i = 0; i < 40; ++i) {
    (() => {
      const r = new q.Resampler({ converter: 'medium', channels: 128, ratio: 2 });
      r.process(new Float32Array(128 * 100));
    })();
    gc();
    await sleep(0);
  }
  const megabytes = q.exports.memory.buffer.byteLength / 2 ** 20;
  assert.ok(megabytes < 200, `${megabytes} MB of module memory`);
});
