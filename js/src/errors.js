// A failure that the library reported: its code and its own message.
export class QuilvaneError extends Error {
  constructor(code, message) {
    super(message);
    this.name = 'QuilvaneError';
    this.code = code;
  }
}

// The library's codes that the package raises itself, for the same faults.
export const SRC_E_NULL_STATE = 2;
export const SRC_E_RATIO_RANGE = 6;
export const SRC_E_BAD_CONVERTER = 10;
export const SRC_E_CHANNELS = 11;
