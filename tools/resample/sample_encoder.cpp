#include "sample_encoder.h"

#include <quilvane.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "dither.h"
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

SampleEncoder::Buffer buffer_for(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case 0: return SampleEncoder::Buffer::kNone;
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return SampleEncoder::Buffer::kShorts;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32: return SampleEncoder::Buffer::kInts;
    default: return SampleEncoder::Buffer::kFloats;
    }
}

template <typename T>
void grow(std::vector<T> &v, std::size_t size) {
    if (v.size() < size)
        v.resize(size);
}

}  // namespace

SampleEncoder::SampleEncoder(int format, int channels, double gain_factor, DitherSeed *dither_seed)
    : subtype_(format & SF_FORMAT_SUBMASK), channels_(channels), gain_(gain_factor), dither_seed_(dither_seed),
      buffer_(buffer_for(format)) {}

FrameStage SampleEncoder::stage() const {
    return [this](const float *frames, long count, long long first, std::unique_ptr<StagedFrames> &staged) {
        if (!staged)
            staged = std::make_unique<EncodedFrames>();
        encode(frames, count, first, static_cast<EncodedFrames &>(*staged));
    };
}

bool SampleEncoder::ready() const { return dither_seed_ == nullptr || dither_seed_->ready(); }

void SampleEncoder::encode(const float *in, long frames, std::int64_t first, EncodedFrames &out) const {
    const std::size_t samples = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels_);
    out.frames = frames;
    out.head = out.last = SampleTally{};
    if (frames <= 0)
        return;
    if (gain_ != 1.0 || buffer_ == Buffer::kFloats)
        grow(out.floats, samples);
    if (buffer_ == Buffer::kInts)
        grow(out.ints, samples);
    if (buffer_ == Buffer::kShorts)
        grow(out.shorts, samples);
    out.head = encode_part(in, frames - 1, first, out, 0);
    out.last = encode_part(in + (frames - 1) * channels_, 1, first + frames - 1, out, frames - 1);
}

SampleTally SampleEncoder::encode_part(const float *in, long frames, std::int64_t first, EncodedFrames &out,
                                       long at) const {
    SampleTally tally;
    const long samples = frames * channels_;
    const std::size_t offset = static_cast<std::size_t>(at) * static_cast<std::size_t>(channels_);
    if (samples <= 0)
        return tally;
    const float *x = in;
    if (gain_ != 1.0) {
        float *scaled = out.floats.data() + offset;
        for (long i = 0; i < samples; ++i)
            scaled[i] = static_cast<float>(static_cast<double>(in[i]) * gain_);
        x = scaled;
    } else if (buffer_ == Buffer::kFloats) {
        std::copy(in, in + samples, out.floats.data() + offset);
    }
    for (long i = 0; i < samples; ++i) {
        const double magnitude = std::fabs(static_cast<double>(x[i]));
        tally.peak = magnitude > tally.peak ? magnitude : tally.peak;
    }
    if (buffer_ == Buffer::kNone)
        return tally;
    // The input's samples are finite by now; only a sum beyond the float
    // range (input near its largest values) can make one that is not.
    for (long i = 0; i < samples; ++i)
        if (!std::isfinite(x[i]))
            throw Failure("the conversion made a non-finite sample from finite input (its "
                          "samples are too large for float arithmetic)");
    // Only the buffer of the output's format has room.
    const auto shorts = [&out, offset] { return out.shorts.data() + offset; };
    const auto ints = [&out, offset] { return out.ints.data() + offset; };
    switch (subtype_) {
    case SF_FORMAT_PCM_16:
        if (dither_seed_) {
            tally.clipped = quantise(x, frames, first, 16, 0, shorts());
        } else {
            tally.clipped = count_clipped_16(x, samples);
            src_float_to_short_array(x, shorts(), static_cast<int>(samples));
        }
        break;
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        // libsndfile keeps the top byte of a short: the value goes there.
        tally.clipped = quantise(x, frames, first, 8, 8, shorts());
        break;
    case SF_FORMAT_PCM_24:
        // The 32-bit helper would round at 32 bits and libsndfile then drop
        // the low byte, truncating; the rounding is at 24 bits instead, into
        // the top three bytes that libsndfile keeps.
        tally.clipped = quantise(x, frames, first, 24, 8, ints());
        break;
    case SF_FORMAT_PCM_32:
        if (dither_seed_) {
            tally.clipped = quantise(x, frames, first, 32, 0, ints());
        } else {
            tally.clipped = count_clipped_32(x, samples);
            src_float_to_int_array(x, ints(), static_cast<int>(samples));
        }
        break;
    default:
        if (!is_float_subtype(subtype_))
            tally.clipped = count_clipped_unit(x, samples);
        break;
    }
    return tally;
}

template <typename Sample>
std::uint64_t SampleEncoder::quantise(const float *in, long frames, std::int64_t first, int bits, int shift,
                                      Sample *out) const {
    const double scale = std::ldexp(1.0, bits - 1);
    const double top = scale - 1.0, bottom = -scale;
    std::optional<TpdfDither> dither;
    if (dither_seed_)
        dither.emplace(channels_, dither_seed_->get(), first);
    std::uint64_t clipped = 0;
    for (long n = 0; n < frames; ++n) {
        for (int c = 0; c < channels_; ++c) {
            const std::size_t i = static_cast<std::size_t>(n * channels_ + c);
            const double x = static_cast<double>(in[i]) * scale;
            // Finite, as encode_part made sure: so every sample draws its
            // dither, and the draws of a frame depend on its place alone.
            clipped += (x >= top + 0.5 || x < bottom - 0.5) ? 1 : 0;
            // nearbyint rounds ties to even, as the library's helpers do.
            double v = std::nearbyint(dither ? x + dither->next(c) : x);
            v = v > top ? top : v < bottom ? bottom : v;
            out[i] = static_cast<Sample>(static_cast<unsigned>(static_cast<int>(v)) << shift);
        }
    }
    return clipped;
}

}  // namespace resample
