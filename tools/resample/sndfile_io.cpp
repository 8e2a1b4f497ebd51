#include "sndfile_io.h"

#include <unistd.h>

#include <cstring>

namespace resample {

std::string errno_text(int code) { return std::strerror(code); }

std::string sndfile_text(SNDFILE *file) {
    std::string text = sf_strerror(file);
    while (!text.empty() && (text.back() == '\n' || text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text;
}

SNDFILE *open_descriptor(int fd, int mode, SF_INFO *info) {
    SNDFILE *file = sf_open_fd(fd, mode, info, SF_FALSE);
    if (file != nullptr)
        sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return file;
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
