// The README's example under Node: one call for a whole signal, and a
// stream converted block by block with a moving ratio.
import { createQuilvane } from 'quilvane';

const q = await createQuilvane();  // add { best: true } to use best
const rate = 44100, tone = new Float32Array(2 * rate);
for (let i = 0; i < rate; ++i)
  tone[2 * i] = tone[2 * i + 1] = 0.5 * Math.sin((2 * Math.PI * 440 * i) / rate);

const out = q.resample(tone, { channels: 2, inRate: 44100, outRate: 48000, converter: 'medium' });
console.log(`${out.length / 2} frames at 48 kHz`);

const r = new q.Resampler({ converter: 'fastest', channels: 2 });
let made = 0;
for (let k = 0; k < 10; ++k) {
  const block = tone.subarray(k * 2 * 4410, (k + 1) * 2 * 4410);
  made += r.process(block, { ratio: 1 + k / 10 }).length / 2;  // speeding up
}
made += r.drain().length / 2;
r.free();
console.log(`${made} frames from the stream`);
