#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "failure.h"
#include "sf_info.h"
#include "sndfile_io.h"

namespace resample {

InputFile::InputFile(const std::string &path) : path_(path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        throw Failure("cannot open '" + path + "': " + errno_text(errno));
    if (S_ISDIR(st.st_mode))
        throw Failure("cannot open '" + path + "': it is a directory");
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Failure("cannot open '" + path + "': " + errno_text(errno));
    // The identity of what was opened, not of what the name points to later.
    if (fstat(fd, &st) != 0) {
        const int code = errno;
        close(fd);
        throw Failure("cannot open '" + path + "': " + errno_text(code));
    }
    device_ = st.st_dev;
    inode_ = st.st_ino;
    fd_ = fd;
    file_ = open_descriptor(fd, SFM_READ, &info_);
    if (file_ == nullptr) {
        const std::string why = sndfile_text(nullptr);
        close_file(file_, fd_);
        throw Failure("cannot read '" + path + "': " + why);
    }
    if (info_.channels < 1 || rate_of(info_) < 1) {
        close_file(file_, fd_);
        throw Failure("cannot read '" + path + "': no channels or no sample rate");
    }
}

InputFile::~InputFile() { close_file(file_, fd_); }

}  // namespace resample
