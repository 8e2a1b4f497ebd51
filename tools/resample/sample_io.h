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
    // `file` may be null where the encoder only measures. `synced_fd`, when
    // not -1, is the descriptor of the file, which is synced at the end: its
    // write-out to the disk is started as the samples come, so that the sync
    // finds little left to do.
    FrameWriter(SNDFILE *file, const SampleEncoder &encoder, int synced_fd = -1);
    // Frames [from, from + count) of `frames`, whose tally is `tally`;
    // throws WriteError when the file takes fewer.
    void write(const EncodedFrames &frames, long from, long count, const SampleTally &tally);
    // All of them.
    void write(const EncodedFrames &frames);
    const SampleTally &tally() const { return tally_; }

private:
    SNDFILE *file_;
    const SampleEncoder &encoder_;
    const int synced_fd_;
    std::size_t unsynced_bytes_ = 0;  // written since the last write-out was started
    SampleTally tally_;
};

}  // namespace resample

#endif
