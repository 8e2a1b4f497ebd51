/*
 * Makes the src_process calls of a serial stream one at a time, either offering all the remaining
 * input or keeping a block topped up from a source. Both modes share the counts of frames taken
 * and read, and the flags that say the input has ended and the converter is drained. The caller
 * repeats call() until drained() is true or a code other than SRC_E_OK comes back. How much input
 * each call offers is part of the result, so changing it can change a stream's last frames.
 */
#include "parallel/serial_feed.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// An empty input still goes in at a valid address: the library reads a null
// input as no input yet, and a sinc stream would never drain.
const float no_input[1] = {0.0f};

}  // namespace

long read_block_out_frames(double ratio) {
    // Ratio 2 gives 8192 + 64 = 8256 frames; ratio 0.01 gives 41 + 64 = 105, raised to 256; ratio
    // 256 is held at 65536.
    const double wanted = std::ceil(static_cast<double>(kReadBlockFrames) * ratio) + 64.0;
    return static_cast<long>(std::clamp(wanted, 256.0, 65536.0));
}

long whole_input_out_frames(long frames, double ratio) {
    const double room = std::ceil(static_cast<double>(frames) * ratio) + 64.0;
    // Past the count a call can take, the stream simply takes more calls.
    if (!(room < static_cast<double>(LONG_MAX / 2)))
        return LONG_MAX / 2;
    return static_cast<long>(room);
}

SerialFeed SerialFeed::whole_input(const float *in, long frames, int channels, double ratio) {
    SerialFeed feed;
    feed.channels_ = channels;
    feed.ratio_ = ratio;
    feed.in_ = in;
    feed.frames_ = frames;
    feed.read_ = frames;
    // Flags the end from the first call on, as no read will ever set it.
    feed.ended_ = true;
    return feed;
}

SerialFeed SerialFeed::read_blocks(FrameSource source, int channels, double ratio,
                                   std::function<void(long long)> progress) {
    SerialFeed feed;
    feed.channels_ = channels;
    feed.ratio_ = ratio;
    feed.reads_ = true;
    feed.source_ = std::move(source);
    feed.progress_ = std::move(progress);
    feed.block_.resize(static_cast<std::size_t>(kReadBlockFrames) * static_cast<std::size_t>(channels));
    return feed;
}

int SerialFeed::call(SRC_STATE *state, float *out, long room, long &made) {
    const auto C = static_cast<std::size_t>(channels_);
    made = 0;
    SRC_DATA block{};
    if (reads_) {
        // Keeps the block full, so that the converter always sees as much
        // input as one block holds until the input ends.
        if (!ended_ && available_ < kReadBlockFrames) {
            // Moves the unused frames to the front so that the read continues right after them.
            // With 1096 frames left from frame 3000 on, those move to 0 and 3000 are wanted. The
            // ranges may overlap, hence memmove.
            if (start_ > 0 && available_ > 0)
                std::memmove(block_.data(), block_.data() + static_cast<std::size_t>(start_) * C,
                             static_cast<std::size_t>(available_) * C * sizeof(float));
            start_ = 0;
            const long wanted = kReadBlockFrames - available_;
            const long got = source_(block_.data() + static_cast<std::size_t>(available_) * C, wanted);
            available_ += got;
            read_ += got;
            // Once set, the source is not asked again.
            ended_ = got < wanted;
            if (progress_)
                progress_(read_);
        }
        block.data_in = block_.data() + static_cast<std::size_t>(start_) * C;
        block.in_frames = available_;
    } else {
        const long left = frames_ - static_cast<long>(taken_);
        block.data_in = left > 0 ? in_ + static_cast<std::size_t>(taken_) * C : no_input;
        block.in_frames = left;
    }
    block.data_out = out;
    block.out_frames = room;
    block.end_of_input = ended_ ? 1 : 0;
    block.ratio = ratio_;
    const int code = src_process(state, &block);
    // On an error the counts stay as they were and made stays 0.
    if (code != SRC_E_OK)
        return code;
    made = block.out_frames_made;
    taken_ += block.in_frames_used;
    if (reads_) {
        start_ += block.in_frames_used;
        available_ -= block.in_frames_used;
        const bool progressed = block.in_frames_used > 0 || block.out_frames_made > 0;
        // After the end, one call that takes and makes nothing is the sign that the converter
        // holds no more frames.
        if (ended_ && !progressed)
            drained_ = true;
        else if (!ended_ && !progressed && available_ == kReadBlockFrames)
            return FEED_E_STUCK;
    } else if (taken_ == frames_) {
        // Taking the last input is not enough: the call may have made frames and more may follow,
        // so the loop goes on until a call makes none.
        drained_ = block.out_frames_made == 0;
    } else if (block.in_frames_used == 0 && block.out_frames_made == 0) {
        return FEED_E_STUCK;
    }
    return SRC_E_OK;
}
