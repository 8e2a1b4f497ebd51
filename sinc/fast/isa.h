// The instruction set a unit of the fast kernel is built for, its
// intrinsics, and the vector types all parts of the fast kernel share.
//
// The fast kernel (sinc/fast/) is written once and compiled once per
// instruction set: kernel_portable.cpp (the target's baseline: SSE2 on
// x86-64, VFP on 32-bit Arm), kernel_avx2.cpp and kernel_avx512.cpp. It
// computes exactly what the plain kernel of sinc_kernel.h computes, bit for
// bit, and gains its speed only from doing the same operations in a better
// order and not repeating them. sinc/kernel_route_table.h has its routes.
//
// No sum is reassociated and nothing is fused (-ffp-contract=off, and the
// AVX2 build does not enable FMA). Everything in sinc/fast/ has internal
// linkage, so that code compiled for one instruction set never stands in
// for another's at link time. For the same reason the fast kernel uses no
// inline function of another header that could be compiled for the unit's
// instruction set and merged by the linker: those headers come first,
// before the unit enables it, and offer only static inline functions and
// constants (templates of theirs that the fast kernel instantiates take its
// own internal types, which keeps the instances internal too).
//
// A unit includes the headers the fast kernel builds on, enables its
// instruction set, defines QUILVANE_SINC_FAST_UNIT, and then includes isa.h
// and the parts it uses in the order of their dependencies; each part
// checks that what it needs came before it.
#ifndef QUILVANE_SINC_FAST_ISA_H
#define QUILVANE_SINC_FAST_ISA_H

#if !defined(QUILVANE_SINC_FAST_UNIT)
#error "sinc/fast/ is included by the kernel_*.cpp units only, after every other header"
#endif
#if !defined(QUILVANE_SINC_SINC_FRAME_H) || !defined(QUILVANE_SINC_WEIGHT_CACHE_H) || \
    !defined(QUILVANE_SINC_KERNEL_DISPATCH_H) || !defined(QUILVANE_SINC_KERNEL_ROUTES_H) || \
    !defined(QUILVANE_FRAME_CHANNEL_COUNTS_H)
// What the fast kernel builds on comes first, before the unit enables its
// instruction set: sinc_frame.h, weight_cache.h, kernel_dispatch.h and
// kernel_routes.h of sinc/, and frame/channel_counts.h.
#error "include the headers the fast kernel builds on before the unit enables its instruction set"
#endif
#if defined(QUILVANE_FAST_AVX512) && !defined(QUILVANE_FAST_AVX2)
#error "the AVX-512 unit is the AVX2 one with more: it defines QUILVANE_FAST_AVX2 too"
#endif

// The AVX2 units define QUILVANE_FAST_AVX2 and include <immintrin.h>
// themselves; compilers differ in whether a target pragma defines __AVX2__.
// A build for a CPU with AVX2 (-march=native, say) has it in the portable
// unit as well.
#if defined(__AVX2__) && !defined(QUILVANE_FAST_AVX2)
#define QUILVANE_FAST_AVX2 1
#include <immintrin.h>
#elif defined(__SSE2__) && !defined(QUILVANE_FAST_AVX2)
#include <emmintrin.h>
#endif

namespace {

typedef double fast_v2d __attribute__((vector_size(16)));
typedef float fast_v2f __attribute__((vector_size(8)));
#if defined(QUILVANE_FAST_AVX2)
typedef double fast_v4d __attribute__((vector_size(32)));
#endif

inline int fast_min(int a, int b) { return a < b ? a : b; }
inline int fast_max(int a, int b) { return a > b ? a : b; }

inline fast_v2d fast_splat2(double x) { return fast_v2d{x, x}; }

}  // namespace

#endif
