#include "sndfile_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace resample {

namespace {

std::mutex g_open_mutex;

template <typename Open>
SNDFILE *open_with(Open open, std::string *why) {
    std::lock_guard<std::mutex> lock(g_open_mutex);
    SNDFILE *file = open();
    if (file == nullptr)
        *why = sndfile_text(nullptr);
    else
        sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return file;
}

}  // namespace

std::string errno_text(int code) {
    char buffer[256];
    return strerror_r(code, buffer, sizeof buffer);  // the GNU form, safe in every thread
}

std::string sndfile_text(SNDFILE *file) {
    std::string text = sf_strerror(file);
    while (!text.empty() && (text.back() == '\n' || text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text;
}

SNDFILE *open_descriptor(int fd, int mode, SF_INFO *info, std::string *why) {
    // libsndfile closes the descriptor it is given when the open fails,
    // whatever it is told; it gets a copy of its own to close.
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        *why = errno_text(errno);
        return nullptr;
    }
    return open_with([&] { return sf_open_fd(copy, mode, info, SF_TRUE); }, why);
}

SNDFILE *open_virtual(SF_VIRTUAL_IO *io, void *user, int mode, SF_INFO *info, std::string *why) {
    return open_with([&] { return sf_open_virtual(io, mode, info, user); }, why);
}

void close_file(SNDFILE *&file, int &fd) {
    int result = 0;
    if (file != nullptr)
        result = sf_close(file);
    file = nullptr;
    if (fd >= 0)
        result |= close(fd);
    fd = -1;
    (void)result;
}

}  // namespace resample
