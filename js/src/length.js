// The length of a converted whole stream, as quilvane-resample makes it: a
// stream of n frames at inRate becomes round(n x outRate / inRate) frames,
// halves up, exactly for whole rates; otherwise to the nearest frame of the
// product in double precision.
export function outputFrames(frames, inRate, outRate) {
  if (!Number.isSafeInteger(frames) || frames < 0)
    throw new RangeError('frames must be a whole number, 0 or more');
  if (!(inRate > 0 && outRate > 0 && Number.isFinite(inRate) && Number.isFinite(outRate)))
    throw new RangeError('the rates must be positive numbers of Hz');
  if (Number.isInteger(inRate) && Number.isInteger(outRate)) {
    const n = BigInt(frames), i = BigInt(inRate), o = BigInt(outRate);
    return Number((n / i) * o + (2n * (n % i) * o + i) / (2n * i));
  }
  return Math.round((frames * outRate) / inRate);
}
