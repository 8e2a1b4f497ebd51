// The fast kernel built for AVX2, without FMA unless the whole build has
// it (-march=native, say; nothing is fused either way): the instruction set is
// enabled for this file only, after every header, so that nothing else is
// compiled for it. Called only on a CPU that has AVX2 (kernel_dispatch.cpp).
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
// the same under -ffp-contract=off.
#if defined(__clang__)
#if defined(__FMA__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma clang attribute push(__attribute__((target("avx2,no-fma"))), apply_to = function)
#endif
#else
#pragma GCC push_options
#if defined(__FMA__)
#pragma GCC target("avx2")
#else
#pragma GCC target("avx2,no-fma")
#endif
#endif

#define QUILVANE_FAST_AVX2 1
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

sinc_kernel_fn sinc_fast_kernel_avx2(int channels) {
    return fast_batch_for(channels);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
