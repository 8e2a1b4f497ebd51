// The five converters by id and by the names quilvane-resample takes.
export const CONVERTERS = Object.freeze({ best: 0, medium: 1, fastest: 2, zoh: 3, linear: 4 });

// A converter's id from an id or a name; undefined for an unknown name. An
// unknown id is passed on, for the library to refuse.
export function converterId(converter) {
  if (typeof converter === 'string')
    return Object.hasOwn(CONVERTERS, converter) ? CONVERTERS[converter] : undefined;
  if (typeof converter === 'number' && Number.isInteger(converter))
    return converter;
  throw new TypeError(`converter must be a name (${Object.keys(CONVERTERS).join(', ')}) or an id 0 to 4`);
}
