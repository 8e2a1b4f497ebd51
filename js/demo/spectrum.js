// The average magnitude spectrum of the first channel (Hann windows of 4096
// samples, half overlapped), drawn in dB over a frequency axis shared by
// the two plots.
const SIZE = 4096;

function fft(re, im) {
  const n = re.length;
  for (let i = 1, j = 0; i < n; ++i) {
    let bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      [re[i], re[j]] = [re[j], re[i]];
      [im[i], im[j]] = [im[j], im[i]];
    }
  }
  for (let len = 2; len <= n; len <<= 1) {
    const angle = (-2 * Math.PI) / len;
    for (let i = 0; i < n; i += len)
      for (let k = 0; k < len / 2; ++k) {
        const wr = Math.cos(angle * k), wi = Math.sin(angle * k);
        const a = i + k, b = a + len / 2;
        const xr = re[b] * wr - im[b] * wi, xi = re[b] * wi + im[b] * wr;
        re[b] = re[a] - xr; im[b] = im[a] - xi;
        re[a] += xr; im[a] += xi;
      }
  }
}

export function spectrum(samples, channels) {
  const frames = Math.floor(samples.length / channels), power = new Float64Array(SIZE / 2);
  const hop = SIZE / 2, starts = [];
  for (let s = 0; s + SIZE <= frames; s += hop) starts.push(s);
  if (starts.length === 0) starts.push(0);
  const step = Math.max(1, Math.floor(starts.length / 48));  // at most 48 windows
  let windows = 0;
  for (let w = 0; w < starts.length; w += step, ++windows) {
    const re = new Float64Array(SIZE), im = new Float64Array(SIZE);
    for (let i = 0; i < SIZE; ++i) {
      const f = starts[w] + i;
      re[i] = f < frames ? samples[f * channels] * (0.5 - 0.5 * Math.cos((2 * Math.PI * i) / SIZE)) : 0;
    }
    fft(re, im);
    for (let k = 0; k < SIZE / 2; ++k) power[k] += re[k] * re[k] + im[k] * im[k];
  }
  // 0 dB: a full-scale sine through the window (amplitude SIZE / 4).
  return Array.from(power, (p) => 10 * Math.log10(p / windows / (SIZE / 4) ** 2 + 1e-30));
}

export function drawSpectrum(canvas, db, rate, axisHz, label) {
  const g = canvas.getContext('2d'), w = canvas.width, h = canvas.height, floor = -160;
  g.fillStyle = '#0f1720'; g.fillRect(0, 0, w, h);
  g.strokeStyle = '#2b3a4a'; g.fillStyle = '#8aa0b4'; g.font = '11px sans-serif'; g.lineWidth = 1;
  for (let d = 0; d > floor; d -= 40) {
    const y = (d / floor) * (h - 20);
    g.beginPath(); g.moveTo(0, y); g.lineTo(w, y); g.stroke();
    g.fillText(`${d} dB`, 4, y + 12);
  }
  for (let f = 0; f <= axisHz; f += 4000) {
    const x = (f / axisHz) * w;
    g.beginPath(); g.moveTo(x, 0); g.lineTo(x, h - 20); g.stroke();
    g.fillText(`${f / 1000}k`, x + 2, h - 6);
  }
  g.strokeStyle = '#5fd3a0'; g.lineWidth = 1.5; g.beginPath();
  db.forEach((v, k) => {
    const x = ((k * rate) / 2 / db.length / axisHz) * w, y = (Math.max(v, floor) / floor) * (h - 20);
    k === 0 ? g.moveTo(x, y) : g.lineTo(x, y);
  });
  g.stroke();
  g.fillStyle = '#e6edf3'; g.font = '13px sans-serif'; g.fillText(label, w - g.measureText(label).width - 8, 16);
}
