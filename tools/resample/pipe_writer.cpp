#include "pipe_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "fd_io.h"

namespace resample {

namespace {

constexpr size_t kHeldBytes = 1 << 16;

std::uint32_t little32(const std::vector<unsigned char> &b, size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

}  // namespace

bool PipeWriter::handles(int major) {
    return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_FLAC;
}

PipeWriter::PipeWriter(int fd, int major, std::int64_t data_bytes)
    : io_{get_filelen, seek, read, write, tell}, fd_(fd), major_(major), data_bytes_(data_bytes) {}

sf_count_t PipeWriter::get_filelen(void *self) { return static_cast<PipeWriter *>(self)->length_; }

sf_count_t PipeWriter::tell(void *self) { return static_cast<PipeWriter *>(self)->position_; }

sf_count_t PipeWriter::read(void *, sf_count_t, void *) { return 0; }

sf_count_t PipeWriter::seek(sf_count_t offset, int whence, void *self) {
    auto *w = static_cast<PipeWriter *>(self);
    const sf_count_t base = whence == SEEK_CUR ? w->position_ : whence == SEEK_END ? w->length_ : 0;
    if (base + offset < 0)
        return -1;
    w->position_ = base + offset;
    return w->position_;
}

sf_count_t PipeWriter::write(const void *ptr, sf_count_t count, void *self) {
    return static_cast<PipeWriter *>(self)->take(static_cast<const unsigned char *>(ptr), count);
}

sf_count_t PipeWriter::take(const unsigned char *data, sf_count_t count) {
    if (error_ != 0)
        return 0;
    const sf_count_t end = position_ + count;
    if (!head_sent_) {
        if (head_.size() < static_cast<size_t>(end))
            head_.resize(static_cast<size_t>(end));
        std::copy(data, data + count, head_.begin() + position_);
        position_ = end;
        length_ = std::max(length_, end);
        if (head_.size() >= kHeldBytes) {
            // The header is final by now (libsndfile writes it before the
            // first samples), all but its sizes.
            write_sizes();
            send(head_.data(), head_.size());
            head_sent_ = true;
            head_.clear();
            head_.shrink_to_fit();
        }
        return error_ == 0 ? count : 0;
    }
    // Bytes already sent cannot change: libsndfile's final rewrite of the
    // header is dropped.
    const sf_count_t skip = std::clamp<sf_count_t>(sent_ - position_, 0, count);
    if (position_ + skip > sent_) {
        // A gap ahead of what was sent (none of libsndfile's writers
        // leaves one) is filled with zeros.
        const std::vector<unsigned char> zeros(static_cast<size_t>(position_ + skip - sent_));
        send(zeros.data(), zeros.size());
    }
    send(data + skip, static_cast<size_t>(count - skip));
    position_ = end;
    length_ = std::max(length_, end);
    return error_ == 0 ? count : 0;
}

void PipeWriter::send(const unsigned char *data, size_t size) {
    if (error_ != 0 || size == 0)
        return;
    if (!write_fully(fd_, data, size))
        error_ = errno != 0 ? errno : EIO;
    sent_ += static_cast<sf_count_t>(size);
}

void PipeWriter::write_sizes() {
    std::vector<unsigned char> &h = head_;
    // FLAC's stream information says "unknown" in its zeros already.
    if (major_ == SF_FORMAT_FLAC)
        return;
    // RIFF, its size, WAVE; then chunks: id, 32-bit little-endian size, the
    // data padded to an even length.
    if (h.size() < 12)
        return;
    const auto put32 = [&h](size_t at, std::uint32_t v) {
        for (size_t b = 0; b < 4; ++b)
            h[at + b] = static_cast<unsigned char>(v >> (8 * b));
    };
    for (size_t at = 12; at + 8 <= h.size();) {
        if (std::memcmp(&h[at], "data", 4) == 0) {
            // The data's size and the RIFF's (what follows its size field,
            // up to the data's end and its pad byte: the file's length less
            // 8) where both fit in 32 bits, as the file's final header has
            // them.
            const std::int64_t riff = static_cast<std::int64_t>(at) + data_bytes_ + (data_bytes_ & 1);
            const bool known = data_bytes_ >= 0 && riff <= 0xFFFFFFFE;
            put32(4, known ? static_cast<std::uint32_t>(riff) : 0xFFFFFFFFu);
            put32(at + 4, known ? static_cast<std::uint32_t>(data_bytes_) : 0xFFFFFFFFu);
            return;
        }
        const std::uint32_t size = little32(h, at + 4);
        at += 8 + size + (size & 1);
    }
    put32(4, 0xFFFFFFFFu);
}

bool PipeWriter::finish() {
    if (!head_sent_) {
        // The whole file, its header final.
        send(head_.data(), static_cast<size_t>(length_));
        head_sent_ = true;
    }
    errno = error_;
    return error_ == 0;
}

bool copy_file_to(int from, int to) {
    return lseek(from, 0, SEEK_SET) == 0 && copy_to_end(from, to);
}

}  // namespace resample
