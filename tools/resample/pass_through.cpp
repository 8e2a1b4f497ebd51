/*
 * Chooses how samples can travel when no rate conversion is needed, then copies them block by
 * block. copy_path compares the two subtypes, and its answer decides which libsndfile read and
 * write pair copy_exactly hands to the shared loop. That loop also measures the peak and reports
 * progress.
 */
#include "pass_through.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "failure.h"
#include "file_types.h"
#include "stream.h"

namespace resample {

namespace {


template <typename Sample, typename Read, typename Write>
std::int64_t copy_all(SNDFILE *in, SNDFILE *out, int channels, Read read, Write write,
                      NonFiniteGuard &guard, double *peak,
                      const std::function<void(std::int64_t)> &progress) {
    // libsndfile's ints hold full scale at 2^31.
    const double unit = std::is_floating_point_v<Sample> ? 1.0 : 0x1p-31;
    *peak = 0.0;
    std::vector<Sample> block(static_cast<size_t>(kInputBlockFrames) * static_cast<size_t>(channels));
    std::int64_t copied = 0;
    for (;;) {
        const sf_count_t got = read(in, block.data(), kInputBlockFrames);
        // Checked before the count, so that a read that fails partway is not taken for the end of
        // the input.
        if (sf_error(in) != SF_ERR_NO_ERROR)
            throw Failure(std::string("read failed: ") + sf_strerror(in));
        if (got <= 0)
            break;
        // Runs ahead of the peak and the write, so both see the block as the guard leaves it; ints
        // cannot hold NaN or Inf.
        if constexpr (std::is_floating_point_v<Sample>)
            guard.check(block.data(), static_cast<long>(got));
        // Widening before fabs keeps the lowest int, -2^31, from overflowing; it gives a peak of
        // exactly 1.0.
        for (size_t i = 0; i < static_cast<size_t>(got) * static_cast<size_t>(channels); ++i)
            *peak = std::max(*peak, std::fabs(static_cast<double>(block[i])) * unit);
        if (write(out, block.data(), got) != got) {
            const int code = errno;
            throw WriteError(sf_strerror(out), code);
        }
        copied += got;
        progress(copied);
        if (got < kInputBlockFrames)
            break;
    }
    return copied;
}

}  // namespace

CopyPath copy_path(int input_subtype, int output_subtype) {
    // libsndfile's ints hold every integer width in their top bits, so a
    // width no smaller than the input's takes each sample exactly; its
    // doubles hold every integer and float sample.
    const int in_bits = pcm_bits(input_subtype), out_bits = pcm_bits(output_subtype);
    // 16-bit into 24-bit goes as ints; 24-bit into 16-bit falls through to kFloats.
    if (in_bits > 0 && out_bits >= in_bits)
        return CopyPath::kInts;
    if (output_subtype == SF_FORMAT_DOUBLE ||
        (output_subtype == SF_FORMAT_FLOAT && input_subtype == SF_FORMAT_FLOAT))
        return CopyPath::kDoubles;
    return CopyPath::kFloats;
}

std::int64_t copy_exactly(SNDFILE *in, SNDFILE *out, int channels, CopyPath path, NonFiniteGuard &guard,
                          double *peak, const std::function<void(std::int64_t)> &progress) {
    // Any other path is copied as doubles, so callers must handle kFloats themselves.
    if (path == CopyPath::kInts)
        return copy_all<int>(in, out, channels, sf_readf_int, sf_writef_int, guard, peak, progress);
    return copy_all<double>(in, out, channels, sf_readf_double, sf_writef_double, guard, peak, progress);
}

}  // namespace resample
