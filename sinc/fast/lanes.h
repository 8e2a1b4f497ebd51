// The lanes of the fast kernel on a target without x86 vectors (32-bit Arm
// with VFP, WebAssembly): two doubles through the compiler's vector
// extensions, and no weights in vector lanes. sinc/fast/x86/lanes.h is the
// same for SSE2 and AVX2; a unit includes one of the two.
#ifndef QUILVANE_SINC_FAST_LANES_H
#define QUILVANE_SINC_FAST_LANES_H
#define QUILVANE_SINC_FAST_HAS_LANES 1
// No vector registers for doubles: pairs of channels are summed as scalars
// (sinc/fast/accumulate.h).
#define QUILVANE_SINC_FAST_SCALAR_PAIRS 1
#if defined(__wasm__)
// A WebAssembly runtime keeps the sixteen pointers of four frames' walks in
// memory rather than in registers: fast_quad sums two frames at a time
// (sinc/fast/four_frames.h), each chain in the same order.
#define QUILVANE_SINC_FAST_QUAD_IN_HALVES 1
#endif

#if !defined(QUILVANE_SINC_FAST_ISA_H)
#error "include sinc/fast/isa.h first"
#endif

namespace {

// Two floats at s as two doubles.
inline fast_v2d fast_load2(const float *s) {
    fast_v2f v;
    __builtin_memcpy(&v, s, sizeof v);
    return __builtin_convertvector(v, fast_v2d);
}

// The first weights of a run of taps of a whole-entry stride that the
// unit's vector lanes compute (fast_weights computes the rest): none here.
inline int fast_whole_weight_lanes(const float *, int, double, int, double *) { return 0; }

// The same for a stride of a fraction of entries: none here.
inline int fast_stepped_weight_lanes(const float *, int, int, int, double *) { return 0; }

}  // namespace

#endif
