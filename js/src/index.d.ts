/** A converter by name or by id (0 best, 1 medium, 2 fastest, 3 zoh, 4 linear). */
export type Converter = 'best' | 'medium' | 'fastest' | 'zoh' | 'linear' |
  'sinc-best' | 'sinc-medium' | 'sinc-fastest' | 'hold' | 0 | 1 | 2 | 3 | 4;

export declare const CONVERTERS: Readonly<{ best: 0; medium: 1; fastest: 2; zoh: 3; linear: 4 }>;
export declare function converterId(converter: Converter | string | number): number | undefined;

/** A failure the library reported: its error code and its message. */
export declare class QuilvaneError extends Error {
  readonly code: number;
  constructor(code: number, message: string);
}

export interface CreateOptions {
  /** Use the 128-bit SIMD module (default: where the runtime has SIMD). */
  simd?: boolean;
  /** An already compiled module of the package, used as it is. */
  module?: WebAssembly.Module;
  /** Load best's table at start: true for the package's file, or its URL or bytes. */
  best?: boolean | string | URL | ArrayBuffer | ArrayBufferView;
  /** The sinc kernel path, as QUILVANE_KERNEL names it natively ('plain': the reference loop). */
  kernel?: string;
}

export interface ResampleOptions {
  channels?: number;
  inRate: number;
  outRate: number;
  converter?: Converter;
}

export interface ResamplerOptions {
  converter?: Converter;
  channels?: number;
  /** Target ratio (output rate / input rate) of the calls that give none; each call that gives one sets it. */
  ratio?: number;
}

export interface BlockOptions {
  ratio?: number;
  endOfInput?: boolean;
}

export interface BlockResult {
  inputFramesUsed: number;
  outputFramesMade: number;
}

export interface Resampler {
  readonly channels: number;
  readonly converter: number;
  readonly name: string;
  readonly freed: boolean;
  ratio: number | undefined;
  /** One library call: converts what it can of input into output (both interleaved). */
  processBlock(input: Float32Array, output: Float32Array, options?: BlockOptions): BlockResult;
  /** Converts all of input; returns the frames it gives now. */
  process(input: Float32Array, options?: { ratio?: number }): Float32Array;
  /** Ends the stream: returns the frames still held back. */
  drain(options?: { ratio?: number }): Float32Array;
  /** Sets the ratio in force, with no ramp from the previous one. */
  setRatio(ratio: number): void;
  reset(): void;
  clone(): Resampler;
  /** Frees the converter's memory in the module; using it afterwards throws. */
  free(): void;
}

export interface Quilvane {
  readonly version: string;
  readonly bestLoaded: boolean;
  readonly Resampler: new (options?: ResamplerOptions) => Resampler;
  name(converter: Converter): string | null;
  description(converter: Converter): string | null;
  strerror(code: number): string | null;
  isValidRatio(ratio: number): boolean;
  loadBest(source?: string | URL | ArrayBuffer | ArrayBufferView): Promise<void>;
  setBestTable(bytes: ArrayBuffer | ArrayBufferView): void;
  /** A whole stream converted as quilvane-resample converts a file. */
  resample(input: Float32Array, options: ResampleOptions): Float32Array;
  shortToFloat(input: Int16Array): Float32Array;
  floatToShort(input: Float32Array): Int16Array;
  intToFloat(input: Int32Array): Float32Array;
  floatToInt(input: Float32Array): Int32Array;
}

export declare const Quilvane: new (module: WebAssembly.Module, options?: CreateOptions) => Quilvane;

export declare function createQuilvane(options?: CreateOptions): Promise<Quilvane>;
export declare function compileModule(simd?: boolean): Promise<WebAssembly.Module>;
export declare function moduleUrl(simd?: boolean): URL;
export declare function bestTableUrl(): URL;
export declare function simdSupported(): boolean;
/** round(frames x outRate / inRate), as quilvane-resample's output length. */
export declare function outputFrames(frames: number, inRate: number, outRate: number): number;

export interface ResamplerNodeOptions {
  converter?: Converter;
  channels?: number;
  /** The rate of the stream posted to the node, in Hz. */
  inRate: number;
  module?: WebAssembly.Module;
  /** Frames the node starts with, there from its first render quantum. */
  samples?: Float32Array;
  /** The starting frames are the whole stream. */
  ended?: boolean;
}

/** An AudioWorkletNode playing a posted stream converted to the context's rate. */
export interface ResamplerNode extends AudioWorkletNode {
  /** Posts interleaved frames at the stream's rate. */
  push(samples: Float32Array): void;
  /** Posts the end of the stream: the node drains and then stops. */
  end(): void;
  /** The context's rate, in Hz, which the node converts to. */
  readonly outRate: number;
}

export declare function createResamplerNode(context: BaseAudioContext, options: ResamplerNodeOptions): Promise<ResamplerNode>;
