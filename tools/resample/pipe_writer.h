// Output that libsndfile cannot write to a pipe well itself. It writes WAV
// only where it can seek back to finish the header, and FLAC into a pipe
// with the final stream information appended to its end, where readers
// take it for a broken frame. PipeWriter gives it virtual I/O that holds the
// first 64 KiB back: a short file goes out whole once its header is final, a
// long one with the header saying the length known in advance (WAV), or
// else "length unknown" (WAV's sizes 0xFFFFFFFF, as streaming readers
// expect; FLAC's zeros), and the rest as it comes; what libsndfile rewrites
// of bytes already sent is dropped. Other types it
// cannot write into a pipe go through an unnamed temporary file copied out
// at the end.
#ifndef QUILVANE_RESAMPLE_PIPE_WRITER_H
#define QUILVANE_RESAMPLE_PIPE_WRITER_H

#include <sndfile.h>

#include <cstdint>
#include <vector>

namespace resample {

class PipeWriter {
public:
    // `data_bytes`: the size the WAV data chunk will have, or -1 when it is
    // not known in advance.
    PipeWriter(int fd, int major, std::int64_t data_bytes);
    SF_VIRTUAL_IO *io() { return &io_; }
    // Sends what is still held back; to be called after sf_close. Returns
    // false with errno set when a write failed (now or earlier).
    bool finish();
    // The errno of the first failed write, or 0.
    int error() const { return error_; }

    // Whether libsndfile's header of this major type can be patched so.
    static bool handles(int major);

private:
    static sf_count_t get_filelen(void *self);
    static sf_count_t seek(sf_count_t offset, int whence, void *self);
    static sf_count_t read(void *ptr, sf_count_t count, void *self);
    static sf_count_t write(const void *ptr, sf_count_t count, void *self);
    static sf_count_t tell(void *self);

    sf_count_t take(const unsigned char *data, sf_count_t count);
    void send(const unsigned char *data, size_t size);
    void write_sizes();

    SF_VIRTUAL_IO io_;
    int fd_;
    int major_;
    std::int64_t data_bytes_;
    std::vector<unsigned char> head_;  // bytes from offset 0, while held back
    bool head_sent_ = false;
    sf_count_t position_ = 0, length_ = 0;
    sf_count_t sent_ = 0;  // bytes written to fd_ so far
    int error_ = 0;
};

// Copies everything from `from` (from its start) to `to`; returns false
// with errno set on a failed read or write.
bool copy_file_to(int from, int to);

}  // namespace resample

#endif
