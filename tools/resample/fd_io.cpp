/*
 * Repeats read, write, pread and pwrite until the whole size has moved, starting again after a
 * signal and carrying on after a short transfer. The end of the input is a smaller count to
 * read_fully but an error to read_at. copy_to_end is built from read_fully and write_fully, so
 * both descriptors' offsets move.
 */
#include "fd_io.h"

#include <unistd.h>

#include <cerrno>

namespace resample {

ssize_t read_fully(int fd, void *buffer, size_t size) {
    auto *bytes = static_cast<char *>(buffer);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, bytes + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

bool write_fully(int fd, const void *data, size_t size) {
    const auto *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool read_at(int fd, void *buffer, size_t size, off_t at) {
    auto *bytes = static_cast<char *>(buffer);
    while (size > 0) {
        const ssize_t n = pread(fd, bytes, size, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // pread reports the end of the file as 0 and sets no errno, so one is supplied.
            if (n == 0)
                errno = EINVAL;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
        // The offset moves along with the pointer, since pread leaves the descriptor's own where
        // it was.
        at += n;
    }
    return true;
}

bool write_at(int fd, const void *data, size_t size, off_t at) {
    const auto *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = pwrite(fd, bytes, size, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
        at += n;
    }
    return true;
}

bool copy_to_end(int from, int to) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read_fully(from, buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n > 0 && !write_fully(to, buffer, static_cast<size_t>(n)))
            return false;
        // read_fully returns less than 65536 bytes only at the end. Input of exactly 65536 bytes
        // takes a second pass that reads 0.
        if (static_cast<size_t>(n) < sizeof buffer)
            return true;
    }
}

}  // namespace resample
