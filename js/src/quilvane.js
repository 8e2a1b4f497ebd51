// One instance of the module and everything that runs on it: its
// converters, the one-call conversion, the sample helpers, best's table.
import { QuilvaneError, SRC_E_BAD_CONVERTER, SRC_E_CHANNELS } from './errors.js';
import { converterId, converterNames, CONVERTERS } from './converters.js';
import { outputFrames } from './length.js';
import { readPackageFile } from './files.js';
import { makeResamplerClass } from './resampler.js';
import { wasiEnvironment } from './environment.js';

import { bestTableUrl } from './load.js';
const SRC_DATA_BYTES = 40;
// FNV-1a (32 bits) of best's table file as scripts/build-wasm dumps it from
// the native library; every test that loads the file checks it, and a new
// table (tools/gen_tables.cpp) needs its digest here.
const BEST_TABLE_DIGEST = 0xe093fa78;

function fnv1a(bytes) {
  let h = 0x811c9dc5;
  for (let i = 0; i < bytes.length; ++i)
    h = Math.imul(h ^ bytes[i], 0x01000193);
  return h >>> 0;
}

export class Quilvane {
  // module: a compiled WebAssembly.Module of the package. options.kernel
  // names the sinc kernel path, as QUILVANE_KERNEL does for the native
  // library ('plain': the reference loop; for tests).
  constructor(module, options = {}) {
    if (!(module instanceof WebAssembly.Module))
      throw new TypeError('a compiled WebAssembly.Module of the package is needed');
    const environment = options.kernel === undefined ? [] : [`QUILVANE_KERNEL=${options.kernel}`];
    const imports = {
      wasi_snapshot_preview1: wasiEnvironment(() => this.bytes, environment),
      env: { emscripten_notify_memory_growth: () => {} },
    };
    this.exports = new WebAssembly.Instance(module, imports).exports;
    this.exports._initialize();
    if (this.exports.quilvane_data_layout() !== SRC_DATA_BYTES)
      throw new Error('the module does not match this package');
    this.bestLoaded = false;
    this.Resampler = makeResamplerClass(this);
  }

  // Views of the module's memory, renewed when it has grown. The module is
  // little-endian, as every platform that runs it.
  get bytes() { return this.views().u8; }

  views() {
    const buffer = this.exports.memory.buffer;
    if (this.viewed?.buffer !== buffer)
      this.viewed = {
        buffer, u8: new Uint8Array(buffer), i32: new Int32Array(buffer), f32: new Float32Array(buffer),
        f64: new Float64Array(buffer),
      };
    return this.viewed;
  }

  text(pointer) {
    if (pointer === 0)
      return null;
    // The library's texts are ASCII; an AudioWorklet has no TextDecoder.
    const bytes = this.bytes;
    let text = '';
    for (let at = pointer; bytes[at] !== 0; ++at)
      text += String.fromCharCode(bytes[at]);
    return text;
  }

  get version() { return this.text(this.exports.src_get_version()); }
  name(converter) { return this.text(this.exports.src_get_name(this.converterNumber(converter))); }
  description(converter) { return this.text(this.exports.src_get_description(this.converterNumber(converter))); }
  strerror(code) { return this.text(this.exports.src_strerror(code | 0)); }
  isValidRatio(ratio) { return this.exports.src_is_valid_ratio(Number(ratio)) === 1; }

  error(code) {
    return new QuilvaneError(code, this.strerror(code) ?? `error ${code}`);
  }

  // A converter id that the library can be given: an unknown name or an id
  // that is no int becomes the library's "bad converter" code. For a name the
  // library's text alone ("Bad converter number.") would mislead, so the
  // message adds the names that are taken.
  converterNumber(converter) {
    const id = converterId(converter);
    if (id === undefined && typeof converter === 'string') {
      const text = this.strerror(SRC_E_BAD_CONVERTER) ?? `error ${SRC_E_BAD_CONVERTER}`;
      throw new QuilvaneError(SRC_E_BAD_CONVERTER, `${text} Unknown converter name '${converter}': ` +
        `${converterNames().join(', ')}, or an id 0 to 4`);
    }
    if (id === undefined || id < -0x80000000 || id > 0x7fffffff)
      throw this.error(SRC_E_BAD_CONVERTER);
    return id;
  }

  channelCount(channels) {
    if (typeof channels !== 'number' || !Number.isInteger(channels))
      throw new TypeError('channels must be a whole number');
    if (channels < 1 || channels > 0x7fffffff)
      throw this.error(SRC_E_CHANNELS);
    return channels;
  }

  // Copies best's table into the module: from the package's data file, or
  // from bytes or a URL given. Needed once before the first best converter.
  async loadBest(source = bestTableUrl()) {
    if (this.bestLoaded)
      return;
    const bytes = source instanceof URL || typeof source === 'string'
      ? await readPackageFile(new URL(source, import.meta.url))
      : source;
    this.setBestTable(bytes);
  }

  setBestTable(source) {
    const bytes = source instanceof ArrayBuffer ? new Uint8Array(source)
      : ArrayBuffer.isView(source) ? new Uint8Array(source.buffer, source.byteOffset, source.byteLength)
      : null;
    if (bytes === null)
      throw new TypeError("best's table must be an ArrayBuffer or a typed array of its bytes");
    if (this.bestLoaded)
      return;  // converters may be reading it
    // A short, long, damaged or foreign file would make a filter of garbage.
    const size = this.exports.quilvane_best_table_bytes();
    if (bytes.byteLength !== size)
      throw new Error(`not best's table: ${bytes.byteLength} bytes where ${size} are expected`);
    if (fnv1a(bytes) !== BEST_TABLE_DIGEST)
      throw new Error("not best's table: its bytes differ from the library's table");
    this.bytes.set(bytes, this.exports.quilvane_best_table());
    this.bestLoaded = true;
  }

  // Allocates bytes in the module's memory; throws when it has no room.
  alloc(bytes) {
    const pointer = this.exports.malloc(Math.max(bytes, 1));
    if (pointer === 0)
      throw this.error(1);
    return pointer;
  }

  // One whole stream converted, as quilvane-resample converts a file: the
  // result has round(frames x outRate / inRate) frames, and equal rates copy
  // the input.
  resample(input, { channels = 1, inRate, outRate, converter = 'best' } = {}) {
    checkFloats(input, 'input');
    for (const [name, rate] of [['inRate', inRate], ['outRate', outRate]])
      if (typeof rate !== 'number' || !(rate > 0) || !Number.isFinite(rate))
        throw new RangeError(`${name} must be a positive number of Hz`);
    const ratio = outRate / inRate;
    const resampler = new this.Resampler({ converter, channels, ratio });
    try {
      if (input.length % channels !== 0)
        throw new RangeError(`the input's ${input.length} samples are no whole number of ${channels}-channel frames`);
      const frames = input.length / channels;
      if (ratio === 1)
        return input.slice();
      const made = resampler.convertAll(input, ratio);
      const expected = outputFrames(frames, inRate, outRate);
      const madeFrames = made.length / channels;
      if (Math.abs(madeFrames - expected) > 1)
        throw new Error(`the converter made ${madeFrames} frames where ${expected} were expected`);
      if (madeFrames >= expected)
        return made.subarray(0, expected * channels);
      const out = new Float32Array(expected * channels);
      out.set(made);
      return out;
    } finally {
      resampler.free();
    }
  }

  // The sample helpers: 16- and 32-bit integers to floats and back (full
  // scale 1.0; floats beyond it clip).
  shortToFloat(input) { return this.convertSamples(input, Int16Array, Float32Array, 'src_short_to_float_array'); }
  floatToShort(input) { return this.convertSamples(input, Float32Array, Int16Array, 'src_float_to_short_array'); }
  intToFloat(input) { return this.convertSamples(input, Int32Array, Float32Array, 'src_int_to_float_array'); }
  floatToInt(input) { return this.convertSamples(input, Float32Array, Int32Array, 'src_float_to_int_array'); }

  convertSamples(input, From, To, fn) {
    if (!(input instanceof From))
      throw new TypeError(`input must be an ${From.name}`);
    const n = input.length;
    if (n > 0x7fffffff)
      throw new RangeError('at most 2^31 - 1 samples a call');
    const inBytes = n * From.BYTES_PER_ELEMENT, outBytes = n * To.BYTES_PER_ELEMENT;
    const inPtr = this.alloc(inBytes);
    try {
      const outPtr = this.alloc(outBytes);
      try {
        new From(this.exports.memory.buffer, inPtr, n).set(input);
        this.exports[fn](inPtr, outPtr, n);
        return new To(this.exports.memory.buffer, outPtr, n).slice();
      } finally {
        this.exports.free(outPtr);
      }
    } finally {
      this.exports.free(inPtr);
    }
  }
}

export function checkFloats(samples, what) {
  if (!(samples instanceof Float32Array))
    throw new TypeError(`${what} must be a Float32Array of interleaved samples`);
}

export { CONVERTERS };
