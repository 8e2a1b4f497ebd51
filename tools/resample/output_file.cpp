#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "failure.h"
#include "sf_info.h"
#include "sndfile_io.h"

namespace resample {

void check_output_path(const std::string &output, const InputFile &input) {
    struct stat st {};
    if (stat(output.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode))
        throw Failure("cannot write '" + output + "': it is a directory");
    if (st.st_dev == input.device() && st.st_ino == input.inode())
        throw Failure("output '" + output + "' is the input file; refusing to overwrite it");
}

OutputFile::OutputFile(const std::string &path, int format, int channels, int rate)
    : path_(path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw Failure("cannot write '" + path + "': it is a directory");
    const auto slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string pattern = (slash == std::string::npos ? std::string() : dir) + "." + base +
                                ".partial-XXXXXX";
    const int fd = temp_.create(pattern);
    if (fd < 0)
        throw Failure("cannot write '" + path + "': " + errno_text(errno));
    // mkostemp makes the file private; the result gets the usual mode.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    SF_INFO info = info_for(format, channels, rate);
    fd_ = fd;
    file_ = open_descriptor(fd, SFM_WRITE, &info);
    if (file_ == nullptr) {
        const std::string why = sndfile_text(nullptr);
        discard();
        throw Failure("cannot write '" + path + "': " + why);
    }
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
    close_file(file_, fd_);
    temp_.remove();
}

void OutputFile::commit() {
    const int error = sf_error(file_);
    const std::string why = error != 0 ? sndfile_text(file_) : std::string();
    // sf_close writes the final header; its result and that of the
    // descriptor's close tell whether the file is whole.
    const int closed = sf_close(file_);
    file_ = nullptr;
    const int synced = fsync(fd_);
    const int sync_error = errno;
    const int released = close(fd_);
    fd_ = -1;
    if (error != 0 || closed != 0 || synced != 0 || released != 0) {
        discard();
        throw Failure("cannot write '" + path_ + "': " +
                      (!why.empty() ? why : synced != 0 ? errno_text(sync_error) : "write failed"));
    }
    if (temp_.rename_to(path_) != 0) {
        const int code = errno;
        discard();
        throw Failure("cannot write '" + path_ + "': " + errno_text(code));
    }
}

}  // namespace resample
