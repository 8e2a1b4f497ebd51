// Frames in and out of files as floats, through the library's integer
// helpers where the file's sample format allows.
#ifndef QUILVANE_RESAMPLE_SAMPLE_IO_H
#define QUILVANE_RESAMPLE_SAMPLE_IO_H

#include <sndfile.h>

#include <cstdint>
#include <vector>

namespace resample {

class FrameReader {
public:
    FrameReader(SNDFILE *file, int format, int channels);
    // Reads up to frames frames into out; fewer only at the end of the file.
    long read(float *out, long frames);

private:
    SNDFILE *file_;
    int subtype_;
    int channels_;
    std::vector<short> shorts_;
    std::vector<int> ints_;
};

class FrameWriter {
public:
    FrameWriter(SNDFILE *file, int format, int channels);
    // Writes frames frames; throws Failure when the file takes fewer.
    void write(const float *in, long frames);
    // Samples that lay beyond the integer range and were clipped.
    std::uint64_t clipped() const { return clipped_; }

private:
    SNDFILE *file_;
    int subtype_;
    int channels_;
    std::uint64_t clipped_ = 0;
    std::vector<short> shorts_;
    std::vector<int> ints_;
};

}  // namespace resample

#endif
