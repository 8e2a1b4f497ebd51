// The fast kernel built for AVX-512 (F, VL and DQ, on top of AVX2; FMA
// only where the build or the compiler brings it, and nothing is fused
// either way): the AVX2 kernel with 512-bit vectors where they pay: mono
// frames eight at once, one per lane; stereo four frames of two channels;
// eight channels in one vector. The instruction set is enabled for this
// file only, after every header, as in kernel_avx2.cpp. Called only on a
// CPU that has it (kernel_dispatch.cpp).
#include "frame/channel_counts.h"
#include "sinc/kernel_dispatch.h"
#include "sinc/kernel_routes.h"
#include "sinc/sinc_frame.h"
#include "sinc/weight_cache.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// A build for a CPU with FMA (-march=native, say) has it in every inline
// intrinsic, which the compilers will not inline into a function without
// it; there the file keeps FMA, and the products and sums stay apart all
// the same under -ffp-contract=off. Clang's AVX-512 includes FMA, so there
// the file has it always, with the same effect.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512vl,avx512dq"))), apply_to = function)
#else
#pragma GCC push_options
#if defined(__FMA__)
#pragma GCC target("avx2,avx512f,avx512vl,avx512dq")
#else
#pragma GCC target("avx2,avx512f,avx512vl,avx512dq,no-fma")
#endif
#endif

// GCC 12's 512-bit intrinsics start from a deliberately undefined vector,
// which it then reports as (maybe) used uninitialised.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define QUILVANE_FAST_AVX2 1
#define QUILVANE_FAST_AVX512 1
#define QUILVANE_SINC_FAST_UNIT 1
#include "sinc/fast/isa.h"
#include "sinc/fast/frames.h"
#include "sinc/fast/x86/lanes.h"
#include "sinc/fast/walks.h"
#include "sinc/fast/weights.h"
#include "sinc/fast/accumulate.h"
#include "sinc/fast/one_frame.h"
#include "sinc/fast/x86/routes.h"
#include "sinc/fast/four_frames.h"
#include "sinc/fast/two_frames.h"
#include "sinc/fast/batch.h"

sinc_kernel_fn sinc_fast_kernel_avx512(int channels) {
    return fast_batch_for(channels);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
