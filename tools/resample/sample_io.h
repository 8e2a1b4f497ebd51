// Frames in and out of files: read as floats, through the library's integer
// helpers where the file's sample format allows, and written as encoded.
#ifndef QUILVANE_RESAMPLE_SAMPLE_IO_H
#define QUILVANE_RESAMPLE_SAMPLE_IO_H

#include <sndfile.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "non_finite.h"
#include "sample_encoder.h"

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

// Writes encoded frames (sample_encoder.h) to the file, in the order given,
// and tallies what they hold.
class FrameWriter {
public:
    // `file` may be null where the encoder only measures.
    FrameWriter(SNDFILE *file, const SampleEncoder &encoder);
    // Frames [from, from + count) of `frames`, whose tally is `tally`;
    // throws WriteError when the file takes fewer.
    void write(const EncodedFrames &frames, long from, long count, const SampleTally &tally);
    // All of them.
    void write(const EncodedFrames &frames);
    const SampleTally &tally() const { return tally_; }

private:
    SNDFILE *file_;
    const SampleEncoder &encoder_;
    SampleTally tally_;
};

}  // namespace resample

#endif
