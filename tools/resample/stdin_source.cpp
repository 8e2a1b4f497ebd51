#include "stdin_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "failure.h"
#include "fd_io.h"
#include "sndfile_io.h"
#include "temp_files.h"

namespace resample {

namespace {

constexpr size_t kMagicBytes = 19;  // the longest start below

// Copies `prefix`, then everything from `from` to its end, into `to`.
// Returns false on a failed read or write, errno telling why.
bool copy_after(const std::string &prefix, int from, int to) {
    return write_fully(to, prefix.data(), prefix.size()) && copy_to_end(from, to);
}

// The types libsndfile cannot read from a pipe (FLAC, CAF, VOC) or reads
// with frames missing (RF64), by their first bytes.
bool is_read_in_place(const std::string &magic) {
    for (const char *start : {"fLaC", "caff", "RF64", "Creative Voice File"})
        if (magic.rfind(start, 0) == 0)
            return false;
    return true;
}

}  // namespace

int open_standard_input(bool raw) {
    struct stat st {};
    if (fstat(STDIN_FILENO, &st) != 0)
        throw Failure("cannot read standard input: " + errno_text(errno));
    if (raw || S_ISREG(st.st_mode))
        return STDIN_FILENO;
    if (isatty(STDIN_FILENO) == 1)
        throw Failure("standard input is a terminal (pipe audio into it, or name an input file)");

    std::string magic(kMagicBytes, '\0');
    const ssize_t got = read_fully(STDIN_FILENO, magic.data(), magic.size());
    if (got < 0)
        throw Failure("cannot read standard input: " + errno_text(errno));
    magic.resize(static_cast<size_t>(got));

    if (!is_read_in_place(magic)) {
        const int spool = anonymous_temp_file();
        if (spool < 0)
            throw Failure("cannot make a temporary file for standard input: " + errno_text(errno));
        if (!copy_after(magic, STDIN_FILENO, spool) || lseek(spool, 0, SEEK_SET) != 0) {
            const int code = errno;
            close(spool);
            throw Failure("cannot copy standard input to a temporary file: " + errno_text(code));
        }
        return spool;
    }
    int relay[2];
    if (pipe2(relay, O_CLOEXEC) != 0)
        throw Failure("cannot read standard input: " + errno_text(errno));
    // The relay ends with the input, or when libsndfile stops reading and
    // the pipe's reading end is closed (SIGPIPE is ignored: the write just
    // fails). Detached: a run that fails early need not wait for an input
    // that may never end.
    std::thread([magic, out = relay[1]] {
        copy_after(magic, STDIN_FILENO, out);
        close(out);
    }).detach();
    return relay[0];
}

}  // namespace resample
