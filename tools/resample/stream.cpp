#include "stream.h"

#include <quilvane.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "converters.h"
#include "failure.h"

namespace resample {

namespace {

// Room for the output of one full input block, within bounds: a very high
// ratio fills the output several times per block instead of growing it.
long output_block_frames(double ratio) {
    const double wanted = std::ceil(static_cast<double>(kInputBlockFrames) * ratio) + 64.0;
    return static_cast<long>(std::clamp(wanted, 256.0, 65536.0));
}

// The converter, or a Failure in the tool's words: the library's own text,
// with what the tool knows of the limit.
quilvane::converter new_converter(int converter, int channels) {
    const auto type = static_cast<quilvane::converter_type>(converter);
    try {
        return quilvane::converter(type, channels);
    } catch (const quilvane::error &e) {
        throw Failure("converter " + std::string(quilvane::canonical_name(type)) + " cannot take " +
                      std::to_string(channels) + " channel" + (channels == 1 ? "" : "s") + ": " +
                      quilvane::error::message(e.code()) +
                      (e.code() == SRC_E_CHANNELS ? " (the sinc converters take at most 128)" : ""));
    }
}

}  // namespace

StreamResult convert_stream(int converter, int channels, double ratio, const FrameSource &source,
                            const FrameSink &sink,
                            const std::function<void(std::int64_t)> &progress) {
    quilvane::converter conv = new_converter(converter, channels);

    const auto C = static_cast<size_t>(channels);
    const long out_capacity = output_block_frames(ratio);
    std::vector<float> in(static_cast<size_t>(kInputBlockFrames) * C);
    std::vector<float> out(static_cast<size_t>(out_capacity) * C);
    StreamResult result;
    long start = 0;      // first frame of `in` not yet taken by the converter
    long available = 0;  // frames from `start` on
    bool end_of_input = false;

    for (;;) {
        // Keeps the block full, so that the converter always sees as much
        // input as one block holds until the file ends.
        if (!end_of_input && available < kInputBlockFrames) {
            if (start > 0 && available > 0)
                std::memmove(in.data(), in.data() + static_cast<size_t>(start) * C,
                             static_cast<size_t>(available) * C * sizeof(float));
            start = 0;
            const long wanted = kInputBlockFrames - available;
            const long got = source(in.data() + static_cast<size_t>(available) * C, wanted);
            available += got;
            result.frames_in += got;
            end_of_input = got < wanted;
            progress(result.frames_in);
        }
        quilvane::result block;
        try {
            block = conv.process(std::span<const float>(in).subspan(static_cast<size_t>(start) * C,
                                                                      static_cast<size_t>(available) * C),
                                 out, ratio, end_of_input);
        } catch (const quilvane::error &e) {
            throw Failure("conversion failed: " + std::string(e.what()));
        }
        start += block.input_frames_used;
        available -= block.input_frames_used;
        if (block.output_frames_made > 0) {
            sink(out.data(), block.output_frames_made);
            result.frames_out += block.output_frames_made;
        }
        const bool progressed = block.input_frames_used > 0 || block.output_frames_made > 0;
        if (end_of_input && !progressed)
            break;  // drained: no more frames come
        if (!end_of_input && !progressed && available == kInputBlockFrames)
            throw Failure("conversion failed: the converter takes no input from a full block");
    }
    return result;
}

std::int64_t copy_frames(int channels, const FrameSource &source, const FrameSink &sink,
                         const std::function<void(std::int64_t)> &progress) {
    std::vector<float> block(static_cast<size_t>(kInputBlockFrames) * static_cast<size_t>(channels));
    std::int64_t copied = 0;
    for (;;) {
        const long got = source(block.data(), kInputBlockFrames);
        if (got > 0)
            sink(block.data(), got);
        copied += got;
        progress(copied);
        if (got < kInputBlockFrames)
            return copied;
    }
}

}  // namespace resample
