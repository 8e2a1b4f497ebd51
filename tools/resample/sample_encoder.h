// Converted frames made ready for the output file, wherever they lie in the
// stream: the gain applied, the peak taken, integer samples rounded (with
// the dither of their place in the stream) and their overs counted. The
// same frames give the same samples however the stream is cut, so pieces of
// it are encoded on the threads that convert them (parallel/frame_stage.h),
// and the writer only hands the samples on in order.
#ifndef QUILVANE_RESAMPLE_SAMPLE_ENCODER_H
#define QUILVANE_RESAMPLE_SAMPLE_ENCODER_H

#include <cstdint>
#include <vector>

#include "dither_seed.h"
#include "parallel/frame_stage.h"

namespace resample {

// What the samples written hold: their peak after the gain, before any
// rounding (so that an integer output's overs show in it), and the samples
// that lay beyond the integer range and were clipped (dither aside: the
// signal's own overs).
struct SampleTally {
    double peak = 0.0;
    std::uint64_t clipped = 0;
    void add(const SampleTally &other) {
        peak = other.peak > peak ? other.peak : peak;
        clipped += other.clipped;
    }
};

// Frames in the form libsndfile takes for the output's sample format: one
// of the three buffers, as SampleEncoder::buffer says. The tally of the last
// frame is kept apart, since the exact length may drop the stream's last.
struct EncodedFrames : StagedFrames {
    long frames = 0;
    std::vector<short> shorts;
    std::vector<int> ints;
    std::vector<float> floats;  // also the samples at the gain, before rounding
    SampleTally head;  // of every frame but the last
    SampleTally last;  // of the last frame
};

// Samples of the output's format: integer samples are rounded to nearest
// (ties to even) and clipped at full scale, where a float of -1.0 is the
// most negative integer; with a dither seed, TPDF dither is added before
// rounding. Without dither 16- and 32-bit samples are the library's helpers'
// own.
class SampleEncoder {
public:
    enum class Buffer { kShorts, kInts, kFloats, kNone };

    // `format` 0: the samples are only measured (their peak), never written.
    // `dither_seed` (null: no dither), which must outlive the encoder, is
    // waited for at the first encoding that needs it.
    SampleEncoder(int format, int channels, double gain_factor, DitherSeed *dither_seed);

    // Encodes `frames` frames, the stream's output frames from `first` on,
    // into `out`. Safe to call from several threads at once. Throws Failure
    // for a sample the gain or the conversion made non-finite.
    void encode(const float *in, long frames, std::int64_t first, EncodedFrames &out) const;
    // The stage that encodes pieces where they are made.
    FrameStage stage() const;
    // Whether encode() would not wait for the dither's seed being found
    // elsewhere.
    bool ready() const;

    Buffer buffer() const { return buffer_; }
    int channels() const { return channels_; }

private:
    // Frames [at, at + frames) of `out` from `in`; returns their tally.
    SampleTally encode_part(const float *in, long frames, std::int64_t first, EncodedFrames &out, long at) const;
    // Rounds to `bits` bits into `out`, each value shifted up by `shift`
    // bits (where libsndfile keeps the top bits of a wider word); returns
    // the samples clipped.
    template <typename Sample>
    std::uint64_t quantise(const float *in, long frames, std::int64_t first, int bits, int shift,
                           Sample *out) const;

    int subtype_;
    int channels_;
    double gain_;
    DitherSeed *dither_seed_;
    Buffer buffer_;
};

}  // namespace resample

#endif
