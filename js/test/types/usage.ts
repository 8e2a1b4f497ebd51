// Compiled (not run) by scripts/test-wasm with tsc --strict: the package's
// declarations describe what a user writes.
import {
  createQuilvane, createResamplerNode, outputFrames, QuilvaneError, simdSupported, CONVERTERS,
} from 'quilvane';

async function node(): Promise<void> {
  const q = await createQuilvane({ best: true, simd: simdSupported() });
  const y: Float32Array = q.resample(new Float32Array(8), { channels: 2, inRate: 44100, outRate: 48000, converter: 'medium' });
  const r = new q.Resampler({ converter: CONVERTERS.fastest, channels: 2, ratio: 1.5 });
  new q.Resampler({ converter: 'hold' }).free();
  const out = new Float32Array(64);
  const { inputFramesUsed, outputFramesMade } = r.processBlock(y, out, { ratio: 2, endOfInput: true });
  const n: number = inputFramesUsed + outputFramesMade + outputFrames(10, 1, 2);
  r.process(y, { ratio: 1.25 });
  r.drain();
  r.clone().free();
  r.setRatio(n > 0 ? 1 : 2);
  const s: Int16Array = q.floatToShort(q.shortToFloat(new Int16Array(4)));
  const i: Int32Array = q.floatToInt(q.intToFloat(new Int32Array(4)));
  void s; void i;
  try {
    r.free();
    r.reset();
  } catch (e) {
    if (e instanceof QuilvaneError) console.log(e.code, e.message);
  }
}

async function page(context: AudioContext): Promise<void> {
  const node = await createResamplerNode(context, { converter: 'best', channels: 2, inRate: 44100 });
  node.push(new Float32Array(256));
  node.parameters.get('speed')?.setValueAtTime(1.5, 0);
  node.end();
}

void node;
void page;
