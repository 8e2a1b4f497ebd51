/*
 * Moves a whole input to its output, either through the parallel converter or as a plain copy.
 * Both routes take frames from a source, show them to a stage and hand them to a sink in order, so
 * a caller can use the same three callbacks for either. The conversion route first checks the
 * channel count, then turns the converter's error codes into Failure; the copy route runs its own
 * loop on the calling thread.
 */
#include "stream.h"

#include <quilvane.hpp>

#include <memory>
#include <string>
#include <vector>

#include "converters.h"
#include "failure.h"
#include "parallel/parallel_stream.h"

namespace resample {

namespace {

// The conversion reads the input as the serial stream it reproduces does.
static_assert(kInputBlockFrames == kReadBlockFrames);

// Whether the converter takes this channel count, told before anything is
// read: a Failure in the tool's words, the library's own text with what the
// tool knows of the limit.
void check_converter(int converter, int channels) {
    const auto type = static_cast<quilvane::converter_type>(converter);
    try {
        // Constructing the probe is the whole test: the constructor throws when the pair is
        // refused, and the object is dropped at once.
        quilvane::converter probe(type, channels);
    } catch (const quilvane::error &e) {
        throw Failure("converter " + std::string(quilvane::canonical_name(type)) + " cannot take " +
                      std::to_string(channels) + " channel" + (channels == 1 ? "" : "s") + ": " +
                      quilvane::error::message(e.code()) +
                      (e.code() == SRC_E_CHANNELS ? " (the sinc converters take at most 128)" : ""));
    }
}

}  // namespace

StreamResult convert_stream(int converter, int channels, double ratio, int threads, const FrameSource &source,
                            const FrameStage &stage, const std::function<bool()> &stage_ready,
                            const StagedFrameSink &sink, const std::function<void(std::int64_t)> &progress) {
    check_converter(converter, channels);
    ParallelOptions options;
    options.threads = threads;
    options.stage_ready = stage_ready;
    ParallelTotals totals;
    const int error = parallel_convert_read(converter, channels, ratio, source, stage, sink, options,
                                            [&progress](long long read) { progress(read); }, &totals);
    // The feeding and cutting codes are tested before the general case, which looks its text up
    // among the library's own messages.
    if (error == FEED_E_STUCK)
        throw Failure("conversion failed: the converter takes no input from a full block");
    if (error == PARALLEL_E_PIECE)
        throw Failure("conversion failed: a piece of the stream came out short; please report this");
    if (error != 0)
        throw Failure("conversion failed: " + quilvane::error::message(error));
    StreamResult result;
    result.frames_in = totals.frames_in;
    result.frames_out = totals.frames_out;
    return result;
}

bool converts_in_pieces(int converter, int channels, int threads) {
    return parallel_cuts_into_pieces(converter, channels, threads);
}

std::int64_t copy_frames(int channels, const FrameSource &source, const FrameStage &stage,
                         const StagedFrameSink &sink, const std::function<void(std::int64_t)> &progress) {
    std::vector<float> block(static_cast<size_t>(kInputBlockFrames) * static_cast<size_t>(channels));
    // Kept outside the loop, so the stage is given the same holder with every block.
    std::unique_ptr<StagedFrames> staged;
    std::int64_t copied = 0;
    for (;;) {
        const long got = source(block.data(), kInputBlockFrames);
        if (got > 0) {
            // `copied` is still the count before this block, so the stage gets the position of its
            // first frame: 0, then 4096, then 8192.
            stage(block.data(), got, copied, staged);
            sink(block.data(), got, staged.get());
        }
        copied += got;
        progress(copied);
        // A short block marks the end. An input of exactly 8192 frames takes a third read, which
        // gives 0 and skips the stage and the sink.
        if (got < kInputBlockFrames)
            return copied;
    }
}

}  // namespace resample
