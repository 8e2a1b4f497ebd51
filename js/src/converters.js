// The five converters by id and by the names quilvane-resample takes.
export const CONVERTERS = Object.freeze({ best: 0, medium: 1, fastest: 2, zoh: 3, linear: 4 });

// The other names the tool, the C++ layer and the Python package take, so
// that a name typed for one of them works here too.
const ALIASES = Object.freeze({ 'sinc-best': 0, 'sinc-medium': 1, 'sinc-fastest': 2, hold: 3 });

// Every name taken, for messages.
export const converterNames = () => [...Object.keys(CONVERTERS), ...Object.keys(ALIASES)];

// A converter's id from an id or a name; undefined for an unknown name. An
// unknown id is passed on, for the library to refuse.
export function converterId(converter) {
  if (typeof converter === 'string') {
    if (Object.hasOwn(CONVERTERS, converter)) return CONVERTERS[converter];
    return Object.hasOwn(ALIASES, converter) ? ALIASES[converter] : undefined;
  }
  if (typeof converter === 'number' && Number.isInteger(converter))
    return converter;
  throw new TypeError(`converter must be a name (${converterNames().join(', ')}) or an id 0 to 4`);
}
