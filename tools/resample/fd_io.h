// Whole reads and writes on descriptors, retried after signals and short
// transfers.
#ifndef QUILVANE_RESAMPLE_FD_IO_H
#define QUILVANE_RESAMPLE_FD_IO_H

#include <sys/types.h>

#include <cstddef>

namespace resample {

// Reads up to `size` bytes, fewer only at the end of the input; -1 with
// errno set on failure.
ssize_t read_fully(int fd, void *buffer, size_t size);

// Writes every byte; false with errno set on failure.
bool write_fully(int fd, const void *data, size_t size);

// Reads exactly `size` bytes at offset `at` (pread: the descriptor's offset
// stays); false with errno set on failure, EINVAL for a file that ends
// first.
bool read_at(int fd, void *buffer, size_t size, off_t at);

// Writes every byte at offset `at` (pwrite); false with errno set on
// failure.
bool write_at(int fd, const void *data, size_t size, off_t at);

// Copies everything from `from`, as it stands, to its end into `to`; false
// with errno set on a failed read or write.
bool copy_to_end(int from, int to);

}  // namespace resample

#endif
