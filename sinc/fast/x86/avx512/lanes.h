// Lanes of the AVX-512 routes: two vectors of four ints side by side.
#ifndef QUILVANE_SINC_FAST_X86_AVX512_LANES_H
#define QUILVANE_SINC_FAST_X86_AVX512_LANES_H

#if !defined(QUILVANE_SINC_FAST_X86_ROUTES_H) || !defined(QUILVANE_FAST_AVX512)
#error "the AVX-512 routes belong to kernel_avx512.cpp and come in through sinc/fast/x86/routes.h"
#endif

namespace {

// Four ints of each of two vectors side by side, a's first.
inline __m256i fast_join(__m128i a, __m128i b) { return _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1); }

}  // namespace

#endif
