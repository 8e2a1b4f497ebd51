// TPDF dither for integer output: before rounding, each sample gets the sum
// of two independent values, each uniform over one output step centred on
// zero, so that the rounding error is noise independent of the signal
// instead of distortion that follows it.
//
// The values come from a 64-bit SplitMix generator per channel, its start
// fixed by the channel's index: the same input always gives the same output,
// whatever the blocks it is written in, and no two channels share noise.
#ifndef QUILVANE_RESAMPLE_DITHER_H
#define QUILVANE_RESAMPLE_DITHER_H

#include <cstdint>
#include <vector>

namespace resample {

enum class DitherChoice { kAuto, kNone, kTpdf };

// Whether integer output of libsndfile subtype `subtype` is dithered: kAuto
// dithers 8- and 16-bit PCM, kTpdf integer PCM of any width. (Samples that
// already have values of the output's, integers copied at the input's rate
// to a width no smaller, never reach the rounding.)
bool dither_wanted(DitherChoice choice, int subtype);

class TpdfDither {
public:
    explicit TpdfDither(int channels);
    // The next value for `channel`, in output steps: within [-1, 1), of
    // triangular density.
    double next(int channel);

private:
    std::vector<std::uint64_t> state_;
};

}  // namespace resample

#endif
