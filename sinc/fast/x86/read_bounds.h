// The read bounds of the x86 routes that sum frames in lanes, and the sizes
// of the cache that make them decline, in one place.
//
// A route that sums frames in lanes fetches a tap's samples for all its
// lanes at once, from a window of the staging area, and lets a lane whose
// walk has ended go on reading (its products are not added). Its bounds
// keep every read within what the frames' own walks read together, which
// staging guarantees, and every lane within the window it is picked from;
// past a window's end a permutation's index wraps to another lane's sample.
// (The stereo routes' bound on 8-byte loads, fast_stereo_reads_within, is
// with the stereo quad sums in x86/stereo_four.h.)
//
// The weights read on past a walk's end the same way, and the cache sizes
// what they may read (sinc/weight_cache.h):
//   sinc_weights_taps_fit        a row's or quad row's slot holds the m taps
//                                every lane reads (four mono frames from rows)
//   sinc_weights_quad_lane       doubles a lane of a quad row: 2 m at most
//                                (the hit routes, eight mono frames)
//   sinc_weights_scratch_fits    walks of m taps fit the scratch (the routes
//   sinc_weights_scratch_lane    of computed weights; a lane holds 2 m)
//   sinc_weights_lanes_fit       the period lanes' window holds a group's
//   sinc_weights_lane_entries    entries, and how many it holds
// Where a size does not fit, the route declines and the frames go on.
#ifndef QUILVANE_SINC_FAST_X86_READ_BOUNDS_H
#define QUILVANE_SINC_FAST_X86_READ_BOUNDS_H

#if !defined(QUILVANE_SINC_FAST_X86_ROUTES_H)
#error "the x86 routes come in through sinc/fast/x86/routes.h, in the order it has"
#endif

namespace {

// The furthest a lane lies from its window's end: a window of 8 floats (the
// mono windows) and one of 4 doubles (the mono window in double).
constexpr int kFastFloatWindowReach = 7;
constexpr int kFastDoubleWindowReach = 3;

// Whether every lane lies within `reach` of the lowest left start (lo) and
// of the highest right start (ro): four lanes, and eight (AVX-512 routes).
inline bool fast_lanes_within(__m128i lo, __m128i ro, int reach) {
    return _mm_movemask_epi8(_mm_cmpgt_epi32(_mm_max_epi32(lo, ro), _mm_set1_epi32(reach))) == 0;
}

inline bool fast_lanes_within(__m256i lo, __m256i ro, int reach) {
    return _mm256_movemask_epi8(_mm256_cmpgt_epi32(_mm256_max_epi32(lo, ro), _mm256_set1_epi32(reach))) == 0;
}

// One mono lane within a window of 8 floats: lo samples from the left one's
// start, ro from the right one's end.
inline bool fast_mono_lane_in_window(long lo, long ro) {
    return lo <= kFastFloatWindowReach && ro <= kFastFloatWindowReach;
}

// Whether four mono frames may share windows of 8 floats, a cheap test
// before their walks are set up: their walks start where their positions
// do, give or take the one stride by which walks of one stride can differ.
inline bool fast_mono_frames_close(FastFrames f) {
    return f[3].buf_pos - f[0].buf_pos <= kFastFloatWindowReach + 1;
}

// Whether windows of 8 floats for m taps, the left ones rising from the
// lowest left start and the right ones falling to the highest right start,
// stay within what the four mono walks read together: span samples from the
// one to the other.
inline bool fast_mono_windows_within(long span, int m) {
    return span >= m + kFastFloatWindowReach - 1;
}

// The furthest a lane of eight mono frames lies from its window's end:
// windows of 16 floats and of 32.
constexpr int kFastOctoNarrowReach = 15;
constexpr int kFastOctoWideReach = 31;

// Whether windows of `window` floats for m taps, the left ones rising from
// the lowest left start and the right ones falling to the highest right
// start, stay within what the eight walks read together: span samples from
// the one to the other.
inline bool fast_octo_windows_within(int span, int m, int window) { return span >= m + window - 2; }

// The furthest a stereo lane lies from its window's end (lane 2i + c at
// offset lo_i + c): windows of 16 floats and of 32.
constexpr int kFastStereoNarrowReach = 14;
constexpr int kFastStereoWideReach = 30;

// Whether windows of `window` floats for m taps of two channels, the left
// ones rising from the lowest left start and the right ones falling to the
// highest right start, stay within what the four walks read together:
// span floats from the one to the other.
inline bool fast_stereo_windows_within(int span, int m, int window) { return span >= 2 * m + window - 4; }

}  // namespace

#endif
