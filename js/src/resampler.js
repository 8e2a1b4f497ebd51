// The converter object: one stream at a time, pushed block by block, with a
// ratio that may move at every block. It lives in the module's memory, so
// it is freed by free() (or `using`); the finalizer frees what a dropped
// one still holds.
import { QuilvaneError, SRC_E_NULL_STATE } from './errors.js';

// The block shape quilvane-resample converts files with.
const TOOL_INPUT_FRAMES = 4096;
const toolOutputFrames = (ratio) => Math.min(Math.max(Math.ceil(TOOL_INPUT_FRAMES * ratio) + 64, 256), 65536);

// process(): input frames per library call, and the most output samples
// one call has room for (16 MB).
const PROCESS_FRAMES = 65536;
const PROCESS_SAMPLES = 1 << 22;

const finalizer = new FinalizationRegistry(release);

function release(handle) {
  const { exports } = handle;
  exports.src_delete(handle.state);
  exports.free(handle.data);
  exports.free(handle.inPtr);
  exports.free(handle.outPtr);
  handle.state = 0;
}

function checkRatio(ratio) {
  if (typeof ratio !== 'number')
    throw new TypeError('the ratio (output rate / input rate) must be a number');
  return ratio;
}

export function makeResamplerClass(q) {
  const exports = q.exports;

  // The converter that make(errorSlot) returns; a null one throws the code
  // the library wrote into the slot.
  function made(make) {
    const slot = q.alloc(4);
    try {
      const state = make(slot);
      if (state === 0)
        throw q.error(new Int32Array(exports.memory.buffer, slot, 1)[0]);
      return state;
    } finally {
      exports.free(slot);
    }
  }

  class Resampler {
    // options: converter (a name or id, default 'best'), channels (default
    // 1), ratio (the target of calls that give none; each call that gives
    // one sets it).
    constructor({ converter = 'best', channels = 1, ratio } = {}) {
      if (ratio !== undefined)
        checkRatio(ratio);
      const id = q.converterNumber(converter), count = q.channelCount(channels);
      if (id === 0 && !q.bestLoaded)
        throw new Error("best's table is not loaded: await loadBest() (or createQuilvane({ best: true })) first");
      this.adopt(made((error) => exports.src_new(id, count, error)), id, count, ratio);
    }

    // Takes on a converter the library has made.
    adopt(state, converter, channels, ratio) {
      let data = 0;
      try {
        data = q.alloc(40);
      } catch (e) {
        exports.src_delete(state);
        throw e;
      }
      Object.assign(this, { converter, channels, ratio });
      this.handle = { exports, state, data, inPtr: 0, inFrames: 0, outPtr: 0, outFrames: 0 };
      finalizer.register(this, this.handle, this.handle);
    }

    get name() { return q.name(this.converter); }
    get freed() { return this.handle.state === 0; }

    live() {
      if (this.handle.state === 0)
        throw new QuilvaneError(SRC_E_NULL_STATE, `this Resampler has been freed (${q.strerror(SRC_E_NULL_STATE)})`);
      return this.handle.state;
    }

    check(code) {
      if (code !== 0)
        throw q.error(code);
    }

    frames(samples, what) {
      if (!(samples instanceof Float32Array))
        throw new TypeError(`${what} must be a Float32Array of interleaved samples`);
      if (samples.length % this.channels !== 0)
        throw new RangeError(`${what}: ${samples.length} samples are no whole number of ${this.channels}-channel frames`);
      return samples.length / this.channels;
    }

    // Room for so many frames in the module, grown and never shrunk.
    room(which, frames) {
      const h = this.handle, field = which === 'in' ? 'inPtr' : 'outPtr', count = `${which}Frames`;
      if (h[count] < frames || h[field] === 0) {
        const bytes = frames * this.channels * 4;
        if (!(bytes <= 0x7fffffff))
          throw q.error(1);
        const pointer = q.alloc(bytes);
        exports.free(h[field]);
        h[field] = pointer;
        h[count] = frames;
      }
      return h[field];
    }

    // One call of the library: converts what it can of input into output,
    // both interleaved, at a ratio moving from the one in force to `ratio`
    // across output's length. Returns the frames taken and made.
    processBlock(input, output, { ratio = this.ratio, endOfInput = false } = {}) {
      const state = this.live();
      const inFrames = this.frames(input, 'input'), outFrames = this.frames(output, 'output');
      checkRatio(ratio);
      const inPtr = this.room('in', inFrames), outPtr = this.room('out', outFrames);
      const data = this.handle.data, { f32, i32, f64 } = q.views();
      f32.set(input, inPtr >>> 2);
      const at = data >>> 2;
      i32[at] = inPtr;
      i32[at + 1] = outPtr;
      i32[at + 2] = inFrames;
      i32[at + 3] = outFrames;
      i32[at + 4] = 0;
      i32[at + 5] = 0;
      i32[at + 6] = endOfInput ? 1 : 0;
      f64[(data + 32) >>> 3] = ratio;
      const code = exports.src_process(state, data);
      // The views again: a converter's caches are made at their first need,
      // inside the call, and a memory that grew has a new buffer.
      const after = q.views();
      this.check(code);
      this.ratio = ratio;  // the target of the calls that follow without one
      const inputFramesUsed = after.i32[at + 4], outputFramesMade = after.i32[at + 5];
      output.set(after.f32.subarray(outPtr >>> 2, (outPtr >>> 2) + outputFramesMade * this.channels));
      return { inputFramesUsed, outputFramesMade };
    }

    // Converts all of input and returns every frame that it gives now; the
    // filter of a sinc converter holds back the last few until more input
    // or drain().
    // A long input goes in blocks of PROCESS_FRAMES, so that the module
    // never holds more than a block's output; the ratio ramps across the
    // first block's output and holds after it.
    process(input, { ratio = this.ratio } = {}) {
      const frames = this.frames(input, 'input');
      checkRatio(ratio);
      const most = Math.max(1, Math.floor(PROCESS_SAMPLES / this.channels));
      const capacity = Math.min(Math.max(Math.ceil(Math.min(frames, PROCESS_FRAMES) * ratio) + 1, 16), most);
      return this.run(input, capacity, { ratio, endOfInput: false }, PROCESS_FRAMES);
    }

    // Ends the stream: every frame still held back. Then only reset()
    // starts a new stream.
    drain({ ratio = this.ratio } = {}) {
      checkRatio(ratio);
      return this.run(new Float32Array(0), 4096, { ratio, endOfInput: true });
    }

    // A whole stream in quilvane-resample's blocks.
    convertAll(input, ratio) {
      return this.run(input, toolOutputFrames(ratio), { ratio, endOfInput: true }, TOOL_INPUT_FRAMES);
    }

    run(input, capacity, { ratio, endOfInput }, inBlock = Infinity) {
      const C = this.channels, frames = this.frames(input, 'input');
      const out = new Float32Array(capacity * C), pieces = [];
      let used = 0, total = 0;
      for (;;) {
        const offered = Math.min(inBlock, frames - used);
        const last = endOfInput && used + offered === frames;
        const { inputFramesUsed, outputFramesMade } = this.processBlock(
          input.subarray(used * C, (used + offered) * C), out, { ratio, endOfInput: last });
        used += inputFramesUsed;
        if (outputFramesMade > 0) {
          pieces.push(out.slice(0, outputFramesMade * C));
          total += outputFramesMade;
        }
        const progressed = inputFramesUsed > 0 || outputFramesMade > 0;
        if (last ? !progressed : used === frames && outputFramesMade < capacity)
          break;
        if (!progressed)
          throw new Error('the converter takes no more input: its stream has ended, and reset() starts a new one');
      }
      const result = new Float32Array(total * C);
      let at = 0;
      for (const p of pieces) {
        result.set(p, at);
        at += p.length;
      }
      return result;
    }

    // Sets the ratio in force, so that the next block starts from it
    // instead of ramping from the last one.
    setRatio(ratio) {
      this.check(exports.src_set_ratio(this.live(), checkRatio(ratio)));
      this.ratio = ratio;
    }

    // Forgets the stream; the converter starts a new one.
    reset() { this.check(exports.src_reset(this.live())); }

    // A second converter in the same state, with its own life.
    clone() {
      const copy = Object.create(Resampler.prototype);
      copy.adopt(made((error) => exports.src_clone(this.live(), error)), this.converter, this.channels, this.ratio);
      return copy;
    }

    free() {
      if (this.handle.state === 0)
        return;
      finalizer.unregister(this.handle);
      release(this.handle);
    }

    [Symbol.dispose ?? Symbol.for('Symbol.dispose')]() { this.free(); }
  }
  return Resampler;
}
