// WAV files in and out, sample for sample as quilvane-resample reads and
// writes them: integers scaled by 1 / 2^(bits - 1) into floats as
// libsndfile does, floats kept.
export function readWav(arrayBuffer) {
  const view = new DataView(arrayBuffer);
  const tag = (at) => String.fromCharCode(...new Uint8Array(arrayBuffer, at, 4));
  if (arrayBuffer.byteLength < 12 || tag(0) !== 'RIFF' || tag(8) !== 'WAVE')
    throw new Error('not a WAV file');
  let format, data;
  for (let at = 12; at + 8 <= arrayBuffer.byteLength;) {
    const id = tag(at), size = view.getUint32(at + 4, true);
    if (id === 'fmt ') {
      let code = view.getUint16(at + 8, true);
      if (code === 0xfffe && size >= 26)
        code = view.getUint16(at + 32, true);  // the extensible format's sub-format
      format = { code, channels: view.getUint16(at + 10, true), rate: view.getUint32(at + 12, true), bits: view.getUint16(at + 22, true) };
    } else if (id === 'data') {
      data = { at: at + 8, size: Math.min(size, arrayBuffer.byteLength - at - 8) };
    }
    at += 8 + size + (size & 1);
  }
  if (!format || !data)
    throw new Error('a WAV file without fmt or data chunk');
  const { code, channels, rate, bits } = format, bytes = bits / 8;
  const n = Math.floor(data.size / bytes / channels) * channels, samples = new Float32Array(n);
  const read = {
    '1/8': (i) => (view.getUint8(data.at + i) - 128) * 2 ** -7,
    '1/16': (i) => view.getInt16(data.at + 2 * i, true) * 2 ** -15,
    '1/24': (i) => ((view.getUint8(data.at + 3 * i) | (view.getUint8(data.at + 3 * i + 1) << 8) |
      (view.getInt8(data.at + 3 * i + 2) << 16)) * 2 ** -23),
    '1/32': (i) => Math.fround(view.getInt32(data.at + 4 * i, true)) * 2 ** -31,
    '3/32': (i) => view.getFloat32(data.at + 4 * i, true),
    '3/64': (i) => view.getFloat64(data.at + 8 * i, true),
  }[`${code}/${bits}`];
  if (!read)
    throw new Error(`WAV sample format ${code} with ${bits} bits is not read here`);
  for (let i = 0; i < n; ++i)
    samples[i] = read(i);
  return { samples, channels, rate };
}

// A 32-bit float WAV file of interleaved samples.
export function writeWav(samples, channels, rate) {
  const dataBytes = samples.length * 4, buffer = new ArrayBuffer(44 + dataBytes), view = new DataView(buffer);
  const put = (at, text) => [...text].forEach((ch, i) => view.setUint8(at + i, ch.charCodeAt(0)));
  put(0, 'RIFF');
  view.setUint32(4, 36 + dataBytes, true);
  put(8, 'WAVE');
  put(12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 3, true);
  view.setUint16(22, channels, true);
  view.setUint32(24, rate, true);
  view.setUint32(28, rate * channels * 4, true);
  view.setUint16(32, channels * 4, true);
  view.setUint16(34, 32, true);
  put(36, 'data');
  view.setUint32(40, dataBytes, true);
  new Float32Array(buffer, 44).set(samples);  // little-endian on every browser's platform
  return buffer;
}
