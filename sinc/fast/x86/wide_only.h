// The routes that only 512-bit vectors have, as the AVX2 unit sees them:
// they decline, and the routes that would call them go on as without them
// (the calls fold away). The AVX-512 unit has them in sinc/fast/x86/avx512/.
#ifndef QUILVANE_SINC_FAST_X86_WIDE_ONLY_H
#define QUILVANE_SINC_FAST_X86_WIDE_ONLY_H

#if !defined(QUILVANE_SINC_FAST_X86_ROUTES_H) || defined(QUILVANE_FAST_AVX512)
#error "the AVX2 unit takes these in place of the AVX-512 routes, through sinc/fast/x86/routes.h"
#endif

namespace {

// Four stereo frames of a filled quad row from windows (avx512/stereo_windows.h).
template <class... Args>
inline int fast_stereo_quad_windows(const Args &...) {
    return -1;
}

// Four stereo frames whose walks share their entries (avx512/shared_stereo.h).
template <class... Args>
inline int fast_shared_stereo(const Args &...) {
    return -1;
}

}  // namespace

#endif
