// The output's length. A file of N frames at rate IN becomes one of
// round(N x OUT / IN) frames at rate OUT, as people expect of a file tool;
// the converters' own lengths differ from that by at most a frame at the end
// of the stream, which is dropped or filled with silence here. A larger
// difference is a fault, reported and never hidden.
#ifndef QUILVANE_RESAMPLE_LENGTH_H
#define QUILVANE_RESAMPLE_LENGTH_H

#include <cstdint>
#include <functional>

#include "option_values.h"
#include "sample_encoder.h"

namespace resample {

// round(in_frames x out_rate / in_rate), halves rounded up, exactly.
std::int64_t expected_frames(std::int64_t in_frames, std::int64_t in_rate, std::int64_t out_rate);
// round(in_frames x ratio): exactly for a fraction of whole numbers (160/147),
// else to the nearest frame of the product in extended precision.
std::int64_t expected_frames(std::int64_t in_frames, const Ratio &ratio);

// Where encoded frames go: frames [from, from + count) of a block, and
// their tally.
using EncodedSink =
    std::function<void(const EncodedFrames &frames, long from, long count, const SampleTally &tally)>;

// A sink between the encoder and the output that holds back the last frame
// it has been given, so that it can still drop it at the end.
class ExactLength {
public:
    ExactLength(const SampleEncoder &encoder, EncodedSink sink);
    void take(const EncodedFrames &frames);
    // Ends the stream at `expected` frames: writes the held frame or drops
    // it, or adds a silent one. Returns the frames written; throws Failure
    // when the converter made more than one frame too many or too few.
    std::int64_t finish(std::int64_t expected);

private:
    const SampleEncoder &encoder_;
    EncodedSink sink_;
    EncodedFrames held_;     // one frame
    std::int64_t made_ = 0;  // frames taken, the held one included
};

}  // namespace resample

#endif
