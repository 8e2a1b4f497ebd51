// The library's reference vectors replayed through the package, in both
// builds: the counts and the digest of every push-mode stream as the native
// build gives them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import { bothBuilds, repoRoot } from './helpers.mjs';

function parseVectors(text) {
  return text.split('\n').filter((l) => l.trim() && !l.startsWith('#')).map((line) => {
    const [id, ...words] = line.trim().split(/\s+/);
    const v = { id };
    for (const w of words) {
      const eq = w.indexOf('=');
      if (eq > 0)
        v[w.slice(0, eq)] = w.slice(eq + 1);
    }
    return v;
  });
}

// The input stream: per channel c a 32-bit LCG from S * 1000003 + c * 7919
// + 12345, each sample (float)(int32_t)x * 2^-32.
function vectorSignal(v) {
  const C = Number(v.ch), frames = Number(v.frames), seed = Number(v.seed);
  const x = Array.from({ length: C }, (_, c) => (Math.imul(seed, 1000003) + c * 7919 + 12345) >>> 0);
  const s = new Float32Array(frames * C);
  for (let i = 0, k = 0; i < frames; ++i)
    for (let c = 0; c < C; ++c) {
      x[c] = (Math.imul(x[c], 1664525) + 1013904223) >>> 0;
      s[k++] = Math.fround(x[c] | 0) * 2 ** -32;
    }
  return s;
}

function fnv64(floats) {
  const bytes = new Uint8Array(floats.buffer, floats.byteOffset, floats.byteLength);
  let h = 0xcbf29ce484222325n;
  for (const b of bytes)
    h = ((h ^ BigInt(b)) * 0x100000001b3n) & 0xffffffffffffffffn;
  return h.toString(16).padStart(16, '0');
}

// As the native replay: call k at r0 when (k / 4) % 2 == 0, else r1.
function replay(q, v) {
  const C = Number(v.ch), frames = Number(v.frames), inBlock = Number(v.inblock), outCap = Number(v.outcap);
  const input = vectorSignal(v);
  const r = new q.Resampler({ converter: Number(v.conv), channels: C });
  const out = new Float32Array(outCap * C), made = [];
  let used = 0, total = 0, calls = 0, err = 0;
  try {
    for (let k = 0; ; ++k) {
      const offered = Math.min(inBlock, frames - used);
      const endOfInput = used + offered === frames;
      const ratio = Math.floor(k / 4) % 2 === 0 ? Number(v.r0) : Number(v.r1);
      let res;
      try {
        ++calls;
        res = r.processBlock(input.subarray(used * C, (used + offered) * C), out, { ratio, endOfInput });
      } catch (e) {
        err = e.code;
        break;
      }
      used += res.inputFramesUsed;
      total += res.outputFramesMade;
      made.push(out.slice(0, res.outputFramesMade * C));
      if (endOfInput && res.outputFramesMade === 0)
        break;
      if (!endOfInput && res.inputFramesUsed === 0 && res.outputFramesMade === 0) {
        err = -1;
        break;
      }
    }
  } finally {
    r.free();
  }
  const all = new Float32Array(total * C);
  let at = 0;
  for (const m of made) {
    all.set(m, at);
    at += m.length;
  }
  return { err, calls, used, made: total, output: all };
}

const summary = (o) => `err=${o.err} calls=${o.calls} used=${o.used} made=${o.made} fnv=${o.fnv}`;

// Streams whose zero tail did not fit behind the last block where the
// reference was made: its frames are a prefix of this library's stream,
// which goes on to the end (as the native suite replays them).
const tailThatDidNotFit = new Set(['v26']);

const vectors = parseVectors(readFileSync(join(repoRoot, 'tests/data/vectors.txt'), 'utf8'));
const builds = await bothBuilds();

test('the vector file has push-mode vectors of every converter', () => {
  const push = vectors.filter((v) => v.mode === 'push');
  assert.deepEqual([...new Set(push.map((v) => Number(v.conv)))].sort(), [0, 1, 2, 3, 4]);
});

for (const [build, q] of builds) {
  // Pull mode is the library's callback interface, which the package does
  // not offer; its vectors stay with the native replay.
  for (const v of vectors.filter((x) => x.mode === 'push')) {
    test(`${build}: ${v.id} conv=${v.conv} ch=${v.ch}`, () => {
      const o = replay(q, v), C = Number(v.ch), made = Number(v.made);
      if (tailThatDidNotFit.has(v.id)) {
        assert.ok(o.made > made);
        assert.ok(Math.abs(o.made - Number(v.frames) * Number(v.r0)) <= 1);
        o.made = made;
        o.output = o.output.subarray(0, made * C);
      }
      assert.equal(summary({ ...o, fnv: fnv64(o.output) }), summary(v));
    });
  }
}
