/*
 * Moves samples between libsndfile and the tool's buffers. Reading goes by sample format: 16-bit
 * as shorts, 24- and 32-bit as ints, both then turned into floats, and the rest directly as floats
 * that pass the guard. Writing converts nothing: it hands on the buffer the encoder's format
 * selects, so the frames must have been encoded for that format and must come in stream order. The
 * tally grows with the writes.
 */
#include "sample_io.h"

#include <quilvane.h>

#include <cerrno>
#include <climits>
#include <cmath>
#if defined(__linux__)
#include <fcntl.h>
#endif

#include "failure.h"

namespace resample {

FrameReader::FrameReader(SNDFILE *file, int format, int channels, NonFiniteGuard &guard)
    : file_(file), guard_(guard), subtype_(format & SF_FORMAT_SUBMASK), channels_(channels) {}

long FrameReader::read(float *out, long frames) {
    const long samples = frames * channels_;
    sf_count_t got;
    switch (subtype_) {
    case SF_FORMAT_PCM_16:
        shorts_.resize(static_cast<size_t>(samples));
        got = sf_readf_short(file_, shorts_.data(), frames);
        // Converts just what was read: 100 of 1024 stereo frames asked for make 200 samples.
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
        // After a failed read the guard is skipped, and the throw below reports the failure.
        if (sf_error(file_) == SF_ERR_NO_ERROR)
            guard_.check(out, static_cast<long>(got));
        break;
    }
    if (sf_error(file_) != SF_ERR_NO_ERROR)
        throw Failure(std::string("read failed: ") + sf_strerror(file_));
    return static_cast<long>(got);
}

namespace {

// Written bytes between two starts of the write-out.
constexpr std::size_t kWriteOutBytes = std::size_t{8} << 20;

}  // namespace

FrameWriter::FrameWriter(SNDFILE *file, const SampleEncoder &encoder, int synced_fd)
    : file_(file), encoder_(encoder), synced_fd_(synced_fd) {}

void FrameWriter::write(const EncodedFrames &frames, long from, long count, const SampleTally &tally) {
    // Added before the early returns, so a measuring run, which has no buffer to write, still gets
    // its peak.
    tally_.add(tally);
    if (count <= 0)
        return;
    // The buffers are interleaved: frame 3 of a stereo stream starts at sample 6.
    const std::size_t at = static_cast<std::size_t>(from) * static_cast<std::size_t>(encoder_.channels());
    sf_count_t put = 0;
    std::size_t sample_bytes = 0;
    switch (encoder_.buffer()) {
    case SampleEncoder::Buffer::kNone: return;
    case SampleEncoder::Buffer::kShorts:
        put = sf_writef_short(file_, frames.shorts.data() + at, count);
        sample_bytes = sizeof(short);
        break;
    case SampleEncoder::Buffer::kInts:
        put = sf_writef_int(file_, frames.ints.data() + at, count);
        sample_bytes = sizeof(int);
        break;
    case SampleEncoder::Buffer::kFloats:
        put = sf_writef_float(file_, frames.floats.data() + at, count);
        sample_bytes = sizeof(float);
        break;
    }
    if (put != count) {
        // Saved before sf_strerror and the throw, which could change errno.
        const int code = errno;
        throw WriteError(sf_strerror(file_), code);
    }
#if defined(__linux__)
    // Only starts the write-out of what is dirty and not on its way yet:
    // the sync at the end still waits for all of it. A failure here is the
    // sync's to report.
    unsynced_bytes_ += static_cast<std::size_t>(count) * static_cast<std::size_t>(encoder_.channels()) * sample_bytes;
    if (synced_fd_ >= 0 && unsynced_bytes_ >= kWriteOutBytes) {
        // Offset 0 and length 0 cover the whole file; with stereo floats, 8 bytes a frame, this
        // takes 1,048,576 frames to come round.
        sync_file_range(synced_fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
        unsynced_bytes_ = 0;
    }
#else
    (void)sample_bytes;
#endif
}

void FrameWriter::write(const EncodedFrames &frames) {
    SampleTally tally = frames.head;
    // `head` leaves out the last frame, so the two are joined.
    tally.add(frames.last);
    write(frames, 0, frames.frames, tally);
}

}  // namespace resample
