// A module of one function that uses a 128-bit SIMD instruction
// (i8x16.splat): it validates only where the runtime has SIMD.
const probe = new Uint8Array([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, // magic, version
  0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b,       // type: () -> v128
  0x03, 0x02, 0x01, 0x00,                         // one function of it
  0x0a, 0x0a, 0x01, 0x08, 0x00,                   // code: one body, no locals
  0x41, 0x00, 0xfd, 0x0f, 0xfd, 0x62, 0x0b,       // i32.const 0; i8x16.splat; i8x16.popcnt; end
]);

export function simdSupported() {
  return typeof WebAssembly === 'object' && WebAssembly.validate(probe);
}
