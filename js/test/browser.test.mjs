// The demo page in a real headless Chromium (Debian's, driven over the
// DevTools protocol): it converts a WAV fixture and the downloaded file
// holds quilvane-resample's samples, with either module; the AudioWorklet
// processor renders the stream that the Resampler gives.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';

import puppeteer from 'puppeteer-core';

import { serve } from '../demo/serve.mjs';
import { join, nativeTool, readFileSync, writeFileSync } from './helpers.mjs';

const chromium = process.env.CHROMIUM ?? '/usr/bin/chromium';
const work = mkdtempSync(join(tmpdir(), 'quilvane-browser-'));
let server, browser, page, base;
const requested = [];  // paths the page has fetched

// A stereo 16-bit WAV at 44.1 kHz: a sweep on the left, a two-tone chord
// with a little noise on the right, 1.5 s.
function fixture(path) {
  const rate = 44100, frames = 66150, data = Buffer.alloc(frames * 4);
  let x = 12345;
  for (let i = 0; i < frames; ++i) {
    const t = i / rate;
    const sweep = 0.6 * Math.sin(2 * Math.PI * (100 * t + 6000 * t * t));
    x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
    const chord = 0.3 * Math.sin(2 * Math.PI * 440 * t) + 0.2 * Math.sin(2 * Math.PI * 15000 * t) + (x / 2 ** 32 - 0.5) * 0.02;
    data.writeInt16LE(Math.round(sweep * 32767), 4 * i);
    data.writeInt16LE(Math.round(chord * 32767), 4 * i + 2);
  }
  const header = Buffer.alloc(44);
  header.write('RIFF', 0); header.writeUInt32LE(36 + data.length, 4); header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16); header.writeUInt16LE(1, 20); header.writeUInt16LE(2, 22);
  header.writeUInt32LE(rate, 24); header.writeUInt32LE(rate * 4, 28); header.writeUInt16LE(4, 32);
  header.writeUInt16LE(16, 34); header.write('data', 36); header.writeUInt32LE(data.length, 40);
  writeFileSync(path, Buffer.concat([header, data]));
}

before(async () => {
  if (!existsSync(chromium))
    throw new Error(`${chromium} is missing (Debian's chromium package; scripts/test-wasm installs it)`);
  fixture(join(work, 'fixture.wav'));
  server = await serve(0);
  base = `http://127.0.0.1:${server.address().port}`;
  browser = await puppeteer.launch({
    executablePath: chromium,
    ignoreDefaultArgs: true,
    args: [
      '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', `--user-data-dir=${join(work, 'profile')}`,
      ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), 'about:blank',
    ],
  });
  page = await browser.newPage();
  await page.setViewport({ width: 1030, height: 820 });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  page.on('request', (r) => requested.push(new URL(r.url()).pathname));
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: join(work, 'downloads'), eventsEnabled: true });
});

after(async () => {
  await browser?.close();
  server?.close();
  rmSync(work, { recursive: true, force: true });
});

async function download(name) {
  const dir = join(work, 'downloads'), deadline = Date.now() + 20000;
  await page.click('#download');
  while (Date.now() < deadline) {
    if (existsSync(join(dir, name)) && !readdirSync(dir).some((f) => f.endsWith('.crdownload')))
      return readFileSync(join(dir, name));
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`no download of ${name}`);
}

const conversions = [
  ['medium', 48000, ''],
  ['best', 22050, ''],
  ['linear', 96000, '?simd=0'],
  ['best', 48000, '?simd=0'],
];

for (const [converter, rate, query] of conversions) {
  test(`the page converts the fixture with ${converter} to ${rate} Hz${query ? ' (scalar module)' : ''} as quilvane-resample does`, async () => {
    requested.length = 0;
    await page.goto(`${base}/demo/${query}`);
    await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
    assert.match(await page.$eval('#status', (e) => e.textContent), query ? /scalar/ : /SIMD/);
    await (await page.$('#file')).uploadFile(join(work, 'fixture.wav'));
    await page.waitForFunction(() => !document.getElementById('convert').disabled);
    await page.select('#converter', converter);
    await page.select('#rate', String(rate));
    await page.click('#convert');
    await page.waitForFunction(() => document.getElementById('download').getAttribute('aria-disabled') === 'false', { timeout: 20000 });
    if (process.env.QUILVANE_SCREENSHOT && converter === 'medium')
      await page.screenshot({ path: process.env.QUILVANE_SCREENSHOT, fullPage: true });
    // Best's table is fetched by the page that converts with best, and only
    // by it; the module is the one the page names.
    assert.equal(requested.includes('/dist/quilvane-best.bin'), converter === 'best', requested.join(' '));
    assert.ok(requested.includes(query ? '/dist/quilvane.wasm' : '/dist/quilvane-simd.wasm'), requested.join(' '));
    const name = `fixture-${rate}-${converter}.wav`;
    const got = await download(name);
    rmSync(join(work, 'downloads', name));

    const out = join(work, 'native.raw');
    execFileSync(nativeTool('quilvane-resample'), [join(work, 'fixture.wav'), out, '--rate', String(rate), '-c', converter, '-f', 'float', '-q']);
    const expected = readFileSync(out);
    assert.equal(got.toString('latin1', 0, 4), 'RIFF');
    assert.equal(got.readUInt32LE(24), rate);
    assert.equal(got.length - 44, expected.length);
    assert.ok(got.subarray(44).equals(expected), 'the samples differ from the native tool\'s');
  });
}

// Offline, so that the render is deterministic: a 44.1 kHz stream through
// the worklet into a 48 kHz context. Its frames are the Resampler's, to the
// bit, from the first quantum on, the stream given with the node.
test('the AudioWorklet processor plays the Resampler\'s stream at the context\'s rate', async () => {
  await page.goto(`${base}/demo/`);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 20000 });
  const result = await page.evaluate(async () => {
    const { createQuilvane, createResamplerNode, compileModule } = await import('/src/index.js');
    const module = await compileModule();
    const inRate = 44100, outRate = 48000, frames = 44100;
    const input = new Float32Array(frames * 2);
    for (let i = 0; i < frames; ++i) {
      input[2 * i] = Math.sin((2 * Math.PI * 1000 * i) / inRate) * 0.5;
      input[2 * i + 1] = Math.sin((2 * Math.PI * 3000 * i) / inRate) * 0.25;
    }
    const context = new OfflineAudioContext(2, outRate, outRate);
    const node = await createResamplerNode(context, { converter: 'fastest', channels: 2, inRate, module, samples: input, ended: true });
    node.connect(context.destination);
    const rendered = await context.startRendering();
    const q = await createQuilvane({ module });
    const r = new q.Resampler({ converter: 'fastest', channels: 2, ratio: outRate / inRate });
    const reference = new Float32Array([...r.process(input), ...r.drain()]);
    const left = rendered.getChannelData(0), right = rendered.getChannelData(1);
    let differ = 0, compared = 0;
    for (let i = 0; i < left.length && 2 * i + 1 < reference.length; ++i, ++compared)
      if (left[i] !== reference[2 * i] || right[i] !== reference[2 * i + 1]) ++differ;
    return { compared, differ, referenceFrames: reference.length / 2, rendered: left.length };
  });
  assert.ok(result.compared > 40000, JSON.stringify(result));
  assert.equal(result.differ, 0, JSON.stringify(result));
});

// The node converts to the rate its context was made with, to the bit, at
// every rate a context may have (the rate is held in single precision).
test('the worklet\'s node converts to its context\'s rate', async () => {
  const rates = [3000, 8000, 22050, 44100, 48000, 88200, 96000, 192000, 768000, 44100.5, 12345.678];
  const got = await page.evaluate(async (rates) => {
    const { createResamplerNode, compileModule } = await import('/src/index.js');
    const module = await compileModule();
    const out = [];
    for (const rate of rates) {
      const context = new OfflineAudioContext(1, 128, rate);
      const node = await createResamplerNode(context, { converter: 'linear', inRate: 44100, module });
      out.push(node.outRate);
    }
    return out;
  }, rates);
  assert.deepEqual(got, rates.map(Math.fround));
});

// The speed parameter moves the ratio: at twice the speed the second of
// input lasts half a second at the context's rate, then silence.
test('the worklet\'s speed parameter moves the ratio', async () => {
  const sounding = await page.evaluate(async () => {
    const { createResamplerNode } = await import('/src/index.js');
    const input = new Float32Array(44100).fill(0.5);
    const context = new OfflineAudioContext(1, 48000, 48000);
    const node = await createResamplerNode(context, { converter: 'linear', inRate: 44100, samples: input, ended: true });
    node.parameters.get('speed').value = 2;
    node.connect(context.destination);
    const out = (await context.startRendering()).getChannelData(0);
    return out.reduce((n, v) => n + (v !== 0 ? 1 : 0), 0);
  });
  assert.ok(Math.abs(sounding - 24000) <= 2, `${sounding} frames sound`);
});
