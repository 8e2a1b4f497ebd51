#include "sample_io.h"

#include <quilvane.h>

#include <climits>
#include <cmath>

#include "failure.h"

namespace resample {

namespace {

// A sample clips when its nearest integer lies outside the range. The
// scaled values are those the library's helpers compute: a float product for
// 16 bits, a double one for 32 bits.
std::uint64_t count_clipped_16(const float *in, long n) {
    std::uint64_t count = 0;
    for (long i = 0; i < n; ++i) {
        const float x = in[i] * 32768.0f;
        count += (x >= 32767.5f || x < -32768.5f || std::isnan(x)) ? 1 : 0;
    }
    return count;
}

std::uint64_t count_clipped_32(const float *in, long n) {
    std::uint64_t count = 0;
    for (long i = 0; i < n; ++i) {
        const double x = static_cast<double>(in[i]) * 2147483648.0;
        count += (x >= 2147483647.5 || x < -2147483648.5 || std::isnan(x)) ? 1 : 0;
    }
    return count;
}

// Other integer and companded formats: libsndfile scales and clips at full
// scale itself.
std::uint64_t count_clipped_unit(const float *in, long n) {
    std::uint64_t count = 0;
    for (long i = 0; i < n; ++i)
        count += (in[i] > 1.0f || in[i] < -1.0f || std::isnan(in[i])) ? 1 : 0;
    return count;
}

bool is_float_subtype(int subtype) {
    return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE ||
           subtype == SF_FORMAT_VORBIS || subtype == SF_FORMAT_OPUS;
}

}  // namespace

FrameReader::FrameReader(SNDFILE *file, int format, int channels)
    : file_(file), subtype_(format & SF_FORMAT_SUBMASK), channels_(channels) {}

long FrameReader::read(float *out, long frames) {
    const long samples = frames * channels_;
    sf_count_t got;
    switch (subtype_) {
    case SF_FORMAT_PCM_16:
        shorts_.resize(static_cast<size_t>(samples));
        got = sf_readf_short(file_, shorts_.data(), frames);
        src_short_to_float_array(shorts_.data(), out, static_cast<int>(got * channels_));
        break;
    case SF_FORMAT_PCM_24:   // libsndfile hands 24-bit samples over in the top bits
    case SF_FORMAT_PCM_32:
        ints_.resize(static_cast<size_t>(samples));
        got = sf_readf_int(file_, ints_.data(), frames);
        src_int_to_float_array(ints_.data(), out, static_cast<int>(got * channels_));
        break;
    default:
        got = sf_readf_float(file_, out, frames);
        break;
    }
    if (sf_error(file_) != SF_ERR_NO_ERROR)
        throw Failure(std::string("read failed: ") + sf_strerror(file_));
    return static_cast<long>(got);
}

FrameWriter::FrameWriter(SNDFILE *file, int format, int channels)
    : file_(file), subtype_(format & SF_FORMAT_SUBMASK), channels_(channels) {}

void FrameWriter::write(const float *in, long frames) {
    const long samples = frames * channels_;
    sf_count_t put;
    switch (subtype_) {
    case SF_FORMAT_PCM_16:
        clipped_ += count_clipped_16(in, samples);
        shorts_.resize(static_cast<size_t>(samples));
        src_float_to_short_array(in, shorts_.data(), static_cast<int>(samples));
        put = sf_writef_short(file_, shorts_.data(), frames);
        break;
    case SF_FORMAT_PCM_32:
        clipped_ += count_clipped_32(in, samples);
        ints_.resize(static_cast<size_t>(samples));
        src_float_to_int_array(in, ints_.data(), static_cast<int>(samples));
        put = sf_writef_int(file_, ints_.data(), frames);
        break;
    case SF_FORMAT_PCM_24:
        // The 32-bit helper rounds at 32 bits and libsndfile would then drop
        // the low byte, truncating; round at 24 bits instead, into the top
        // three bytes that libsndfile keeps.
        ints_.resize(static_cast<size_t>(samples));
        for (long i = 0; i < samples; ++i) {
            const double x = static_cast<double>(in[i]) * 8388608.0;
            long v;
            if (x >= 8388607.0) {
                v = 8388607;
                clipped_ += x >= 8388607.5 ? 1 : 0;
            } else if (x <= -8388608.0) {
                v = -8388608;
                clipped_ += x < -8388608.5 ? 1 : 0;
            } else if (std::isnan(x)) {
                v = 0;
                ++clipped_;
            } else {
                v = std::lrint(x);
            }
            ints_[static_cast<size_t>(i)] = static_cast<int>(static_cast<unsigned>(v) << 8);
        }
        put = sf_writef_int(file_, ints_.data(), frames);
        break;
    default:
        if (!is_float_subtype(subtype_))
            clipped_ += count_clipped_unit(in, samples);
        put = sf_writef_float(file_, in, frames);
        break;
    }
    if (put != frames)
        throw Failure(std::string("write failed: ") + sf_strerror(file_));
}

}  // namespace resample
