// The main thread's side of the AudioWorklet processor: an AudioWorkletNode
// that plays a stream posted to it at its own rate, converted to the
// context's rate (worklet.js).
import { compileModule, bestTableUrl } from './load.js';
import { converterId } from './converters.js';
import { readPackageFile } from './files.js';

// The context's rate: twice the top of a biquad filter's frequency range,
// which is the context's Nyquist frequency (both held in single precision,
// so the value is the context's own rate to the bit).
function contextRate(context) {
  return 2 * context.createBiquadFilter().frequency.maxValue;
}

// options: converter (default 'medium'), channels, inRate (the stream's
// rate), module (a compiled module of the package; default: the one the
// runtime suits). The node's "speed" parameter moves the ratio;
// node.push(samples) posts interleaved frames, node.end() the end;
// node.outRate is the context's rate, which the node converts to.
// options.samples: frames the node starts with, there from its first
// render quantum (posted ones arrive a little later); options.ended: they
// are the whole stream.
export async function createResamplerNode(context, { converter = 'medium', channels = 1, inRate, module, samples, ended = false } = {}) {
  if (!(inRate > 0))
    throw new RangeError('inRate must be the stream\'s rate in Hz');
  await context.audioWorklet.addModule(new URL('./worklet.js', import.meta.url));
  const compiled = module ?? (await compileModule());
  if (samples !== undefined && !(samples instanceof Float32Array))
    throw new TypeError('samples must be a Float32Array of interleaved frames');
  const bestTable = converterId(converter) === 0 ? await readPackageFile(bestTableUrl()) : undefined;
  const outRate = contextRate(context);
  const node = new AudioWorkletNode(context, 'quilvane-resampler', {
    numberOfInputs: 0,
    numberOfOutputs: 1,
    outputChannelCount: [channels],
    processorOptions: { module: compiled, bestTable, converter, channels, inRate, outRate, samples, ended: Boolean(ended) },
  });
  node.push = (samples) => {
    if (!(samples instanceof Float32Array))
      throw new TypeError('samples must be a Float32Array of interleaved frames');
    const copy = samples.slice();
    node.port.postMessage({ type: 'samples', samples: copy }, [copy.buffer]);
  };
  node.end = () => node.port.postMessage({ type: 'end' });
  node.outRate = outRate;
  return node;
}
