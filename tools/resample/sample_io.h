// Frames in and out of files as floats, through the library's integer
// helpers where the file's sample format allows.
#ifndef QUILVANE_RESAMPLE_SAMPLE_IO_H
#define QUILVANE_RESAMPLE_SAMPLE_IO_H

#include <sndfile.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "dither.h"
#include "non_finite.h"

namespace resample {

class FrameReader {
public:
    // `guard` sees every float sample read (integers are always finite).
    FrameReader(SNDFILE *file, int format, int channels, NonFiniteGuard &guard);
    // Reads up to frames frames into out; fewer only at the end of the file.
    long read(float *out, long frames);

private:
    SNDFILE *file_;
    NonFiniteGuard &guard_;
    int subtype_;
    int channels_;
    std::vector<short> shorts_;
    std::vector<int> ints_;
};

// Writes float frames in the file's sample format. Integer samples are
// rounded to nearest (ties to even) and clipped at full scale, where a float
// of -1.0 is the most negative integer; with a dither seed, TPDF dither is
// added before rounding. Without dither 16- and 32-bit samples are the library's
// helpers' own.
class FrameWriter {
public:
    FrameWriter(SNDFILE *file, int format, int channels, std::optional<std::uint64_t> dither_seed);
    // Writes frames frames; throws Failure when the file takes fewer.
    void write(const float *in, long frames);
    // Samples that lay beyond the integer range and were clipped (dither
    // aside: the signal's own overs).
    std::uint64_t clipped() const { return clipped_; }

private:
    // Rounds to `bits` bits into ints_, the value in the low bits.
    void quantise(const float *in, long frames, int bits);

    SNDFILE *file_;
    int subtype_;
    int channels_;
    std::optional<TpdfDither> dither_;
    std::uint64_t clipped_ = 0;
    std::vector<short> shorts_;
    std::vector<int> ints_;
};

}  // namespace resample

#endif
