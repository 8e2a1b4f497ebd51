// The demo page: a WAV file converted in the page (spectrum before and
// after, download), and played live through the AudioWorklet processor at
// the context's rate with a speed that moves the ratio.
import { createQuilvane, createResamplerNode, compileModule, simdSupported } from '../src/index.js';
import { readWav, writeWav } from './wav.js';
import { spectrum, drawSpectrum } from './spectrum.js';

const $ = (id) => document.getElementById(id);
// ?simd=0 forces the scalar module (the browser test converts with both).
const simd = new URLSearchParams(location.search).get('simd') !== '0' && simdSupported();
const status = (text) => { $('status').textContent = text; };

const module = await compileModule(simd);
const q = await createQuilvane({ module });
status(`${q.version}\nmodule: ${simd ? '128-bit SIMD' : 'scalar'}. Best's table loads when best is first used.`);

let source = null, result = null, playing = null;

async function open(file) {
  try {
    source = { ...readWav(await file.arrayBuffer()), name: file.name.replace(/\.wav$/i, '') };
  } catch (e) {
    status(`${file.name}: ${e.message}`);
    return;
  }
  const frames = source.samples.length / source.channels;
  $('beforeInfo').textContent = `${file.name}: ${source.channels} ch, ${source.rate} Hz, ${frames} frames`;
  $('afterInfo').textContent = '';
  $('convert').disabled = false;
  $('play').disabled = false;
  $('download').setAttribute('aria-disabled', 'true');
  result = null;
  drawBoth();
  status(`opened ${file.name}`);
}

function drawBoth() {
  const axis = Math.max(source.rate, result?.rate ?? 0) / 2;
  drawSpectrum($('before'), spectrum(source.samples, source.channels), source.rate, axis, `${source.rate} Hz`);
  const after = $('after');
  if (result)
    drawSpectrum(after, spectrum(result.samples, source.channels), result.rate, axis, `${result.rate} Hz, ${result.converter}`);
  else
    after.getContext('2d').clearRect(0, 0, after.width, after.height);
}

async function convert() {
  const converter = $('converter').value, rate = Number($('rate').value);
  $('convert').disabled = true;
  try {
    if (converter === 'best' && !q.bestLoaded) {
      status("loading best's table…");
      await q.loadBest();
    }
    const started = performance.now();
    const samples = q.resample(source.samples, { channels: source.channels, inRate: source.rate, outRate: rate, converter });
    const ms = performance.now() - started;
    result = { samples, rate, converter };
    const frames = samples.length / source.channels;
    $('afterInfo').textContent = `${frames} frames at ${rate} Hz`;
    const link = $('download');
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([writeWav(samples, source.channels, rate)], { type: 'audio/wav' }));
    link.download = `${source.name}-${rate}-${converter}.wav`;
    link.setAttribute('aria-disabled', 'false');
    drawBoth();
    status(`converted with ${converter} in ${ms.toFixed(1)} ms (${simd ? 'SIMD' : 'scalar'} module)`);
  } catch (e) {
    status(`conversion failed: ${e.message}`);
  } finally {
    $('convert').disabled = false;
  }
}

async function play() {
  if (playing) {
    playing.context.close();
    playing = null;
    $('play').textContent = 'Play live';
    return;
  }
  const context = new AudioContext();
  const node = await createResamplerNode(context, {
    converter: $('converter').value, channels: source.channels, inRate: source.rate, module,
  });
  node.parameters.get('speed').value = Number($('speed').value);
  node.connect(context.destination);
  const second = source.rate * source.channels;
  for (let at = 0; at < source.samples.length; at += second)
    node.push(source.samples.subarray(at, at + second));
  node.end();
  node.port.onmessage = ({ data }) => {
    if (data.type === 'position')
      $('playNote').textContent = `${(data.inputFrames / source.rate).toFixed(1)} s of ${source.rate} Hz converted live to ${node.outRate} Hz`;
    if (data.type === 'ended' && playing?.node === node) play();
  };
  playing = { context, node };
  $('play').textContent = 'Stop';
}

$('file').addEventListener('change', (e) => e.target.files[0] && open(e.target.files[0]));
const drop = $('drop');
drop.addEventListener('dragover', (e) => { e.preventDefault(); drop.classList.add('over'); });
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (e) => {
  e.preventDefault();
  drop.classList.remove('over');
  if (e.dataTransfer.files[0]) open(e.dataTransfer.files[0]);
});
$('convert').addEventListener('click', convert);
$('play').addEventListener('click', play);
$('speed').addEventListener('input', () => {
  const speed = Number($('speed').value);
  $('speedValue').textContent = speed.toFixed(2);
  playing?.node.parameters.get('speed').setTargetAtTime(speed, playing.context.currentTime, 0.05);
});
document.body.dataset.ready = 'true';
