// The AudioWorklet processor "quilvane-resampler": converts a stream that
// the main thread posts at its own rate (a file, a microphone of another
// rate, a network stream) to the context's rate as it plays, at a ratio
// that follows the "speed" parameter from block to block, ramped by the
// library across each block. Made by createResamplerNode() (node.js).
import { Quilvane } from './quilvane.js';

// Input frames per library call: about one render quantum's worth, so that
// a change of speed reaches the output within a few milliseconds.
const FEED_FRAMES = 256;
const QUANTUM = 128;

class QuilvaneResamplerProcessor extends AudioWorkletProcessor {
  static get parameterDescriptors() {
    return [{ name: 'speed', defaultValue: 1, minValue: 1 / 16, maxValue: 16, automationRate: 'k-rate' }];
  }

  constructor(options) {
    super();
    const { module, bestTable, converter = 'medium', channels = 1, inRate, outRate, samples, ended = false } = options.processorOptions;
    const q = new Quilvane(module);
    if (bestTable)
      q.setBestTable(bestTable);
    this.channels = channels;
    this.inRate = inRate;
    this.outRate = outRate;  // the context's
    this.resampler = new q.Resampler({ converter, channels });
    this.input = samples ? [samples] : [];  // posted blocks not yet converted
    this.inputAt = 0;        // frames of input[0] already converted
    this.output = [];        // converted blocks not yet played
    this.outputAt = 0;       // frames of output[0] already played
    this.buffered = 0;       // frames in output, less outputAt
    this.consumed = 0;       // input frames converted so far
    this.ended = ended;      // the main thread posted the end
    this.drained = false;
    this.port.onmessage = ({ data }) => {
      if (data.type === 'samples')
        this.input.push(data.samples);
      else if (data.type === 'end')
        this.ended = true;
    };
  }

  convert(ratio) {
    while (this.buffered < QUANTUM && this.input.length > 0) {
      const C = this.channels, block = this.input[0];
      const frames = Math.min(FEED_FRAMES, block.length / C - this.inputAt);
      const made = this.resampler.process(block.subarray(this.inputAt * C, (this.inputAt + frames) * C), { ratio });
      this.inputAt += frames;
      this.consumed += frames;
      if (this.inputAt * C === block.length) {
        this.input.shift();
        this.inputAt = 0;
      }
      this.keep(made);
    }
    if (this.buffered < QUANTUM && this.ended && this.input.length === 0 && !this.drained) {
      this.keep(this.resampler.drain({ ratio }));
      this.drained = true;
    }
  }

  keep(samples) {
    if (samples.length > 0) {
      this.output.push(samples);
      this.buffered += samples.length / this.channels;
    }
  }

  process(inputs, outputs, parameters) {
    const speed = parameters.speed[0];
    const ratio = Math.min(Math.max(this.outRate / (this.inRate * speed), 1 / 256), 256);
    this.convert(ratio);
    const out = outputs[0], C = this.channels, n = out[0].length;
    for (let i = 0; i < n && this.output.length > 0; ++i) {
      const block = this.output[0], at = this.outputAt * C;
      for (let c = 0; c < out.length; ++c)
        out[c][i] = block[at + Math.min(c, C - 1)];
      if (++this.outputAt * C === block.length) {
        this.output.shift();
        this.outputAt = 0;
      }
      --this.buffered;
    }
    if (currentFrame % 8192 < n)
      this.port.postMessage({ type: 'position', inputFrames: this.consumed });
    if (this.drained && this.output.length === 0) {
      this.port.postMessage({ type: 'ended', inputFrames: this.consumed });
      this.resampler.free();
      return false;
    }
    return true;
  }
}

registerProcessor('quilvane-resampler', QuilvaneResamplerProcessor);
