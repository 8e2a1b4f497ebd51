#include "sample_io.h"

#include <quilvane.h>

#include <cerrno>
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

FrameReader::FrameReader(SNDFILE *file, int format, int channels, NonFiniteGuard &guard)
    : file_(file), guard_(guard), subtype_(format & SF_FORMAT_SUBMASK), channels_(channels) {}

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
        if (sf_error(file_) == SF_ERR_NO_ERROR)
            guard_.check(out, static_cast<long>(got));
        break;
    }
    if (sf_error(file_) != SF_ERR_NO_ERROR)
        throw Failure(std::string("read failed: ") + sf_strerror(file_));
    return static_cast<long>(got);
}

FrameWriter::FrameWriter(SNDFILE *file, int format, int channels, std::optional<std::uint64_t> dither_seed)
    : file_(file), subtype_(format & SF_FORMAT_SUBMASK), channels_(channels) {
    if (dither_seed)
        dither_.emplace(channels, *dither_seed);
}

void FrameWriter::quantise(const float *in, long frames, int bits) {
    const double scale = std::ldexp(1.0, bits - 1);
    const double top = scale - 1.0, bottom = -scale;
    ints_.resize(static_cast<size_t>(frames * channels_));
    for (long n = 0; n < frames; ++n) {
        for (int c = 0; c < channels_; ++c) {
            const size_t i = static_cast<size_t>(n * channels_ + c);
            const double x = static_cast<double>(in[i]) * scale;
            double v;
            if (std::isnan(x)) {
                v = 0.0;
                ++clipped_;
            } else {
                clipped_ += (x >= top + 0.5 || x < bottom - 0.5) ? 1 : 0;
                // nearbyint rounds ties to even, as the library's helpers do.
                v = std::nearbyint(dither_ ? x + dither_->next(c) : x);
                v = v > top ? top : v < bottom ? bottom : v;
            }
            ints_[i] = static_cast<int>(v);
        }
    }
}

void FrameWriter::write(const float *in, long frames) {
    const long samples = frames * channels_;
    // The input's samples are finite by now; only a sum beyond the float
    // range (input near its largest values) can make one that is not.
    for (long i = 0; i < samples; ++i)
        if (!std::isfinite(in[i]))
            throw Failure("the conversion made a non-finite sample from finite input (its "
                          "samples are too large for float arithmetic)");
    sf_count_t put;
    switch (subtype_) {
    case SF_FORMAT_PCM_16:
        shorts_.resize(static_cast<size_t>(samples));
        if (dither_) {
            quantise(in, frames, 16);
            for (long i = 0; i < samples; ++i)
                shorts_[static_cast<size_t>(i)] = static_cast<short>(ints_[static_cast<size_t>(i)]);
        } else {
            clipped_ += count_clipped_16(in, samples);
            src_float_to_short_array(in, shorts_.data(), static_cast<int>(samples));
        }
        put = sf_writef_short(file_, shorts_.data(), frames);
        break;
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        // libsndfile keeps the top byte of a short: the value goes there.
        quantise(in, frames, 8);
        shorts_.resize(static_cast<size_t>(samples));
        for (long i = 0; i < samples; ++i)
            shorts_[static_cast<size_t>(i)] =
                static_cast<short>(static_cast<unsigned>(ints_[static_cast<size_t>(i)]) << 8);
        put = sf_writef_short(file_, shorts_.data(), frames);
        break;
    case SF_FORMAT_PCM_24:
        // The 32-bit helper would round at 32 bits and libsndfile then drop
        // the low byte, truncating; the rounding is at 24 bits instead, into
        // the top three bytes that libsndfile keeps.
        quantise(in, frames, 24);
        for (int &v : ints_)
            v = static_cast<int>(static_cast<unsigned>(v) << 8);
        put = sf_writef_int(file_, ints_.data(), frames);
        break;
    case SF_FORMAT_PCM_32:
        if (dither_) {
            quantise(in, frames, 32);
        } else {
            clipped_ += count_clipped_32(in, samples);
            ints_.resize(static_cast<size_t>(samples));
            src_float_to_int_array(in, ints_.data(), static_cast<int>(samples));
        }
        put = sf_writef_int(file_, ints_.data(), frames);
        break;
    default:
        if (!is_float_subtype(subtype_))
            clipped_ += count_clipped_unit(in, samples);
        put = sf_writef_float(file_, in, frames);
        break;
    }
    if (put != frames) {
        const int code = errno;
        throw WriteError(sf_strerror(file_), code);
    }
}

}  // namespace resample
