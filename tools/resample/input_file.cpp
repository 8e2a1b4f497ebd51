#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "failure.h"
#include "sf_info.h"
#include "sndfile_io.h"
#include "stdin_source.h"

namespace resample {

namespace {

int open_named(const std::string &path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        throw Failure("cannot open '" + path + "': " + errno_text(errno));
    // Opening a directory read-only can succeed, and the trouble would then surface later with a
    // less helpful message.
    if (S_ISDIR(st.st_mode))
        throw Failure("cannot open '" + path + "': it is a directory");
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Failure("cannot open '" + path + "': " + errno_text(errno));
    return fd;
}

// A name that says the file holds bare samples: libsndfile's "Format not
// recognised" alone does not tell the user that such a file can be read.
bool named_as_raw(const std::string &path) {
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return false;
    std::string ext = path.substr(dot + 1);
    for (char &c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "raw" || ext == "pcm";
}

}  // namespace

std::string display_name(const std::string &path, bool output) {
    if (path == "-")
        return output ? "standard output" : "standard input";
    return "'" + path + "'";
}

InputFile::InputFile(const std::string &path, const std::optional<RawFormat> &raw) : path_(path) {
    const int fd = path == "-" ? open_standard_input(raw.has_value()) : open_named(path);
    // Standard input stays open for whatever else might read it.
    fd_ = fd == STDIN_FILENO ? -1 : fd;
    read_fd_ = fd;
    // The identity of what was opened, not of what the name points to later.
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int code = errno;
        close_file(file_, fd_);
        throw Failure("cannot open " + display_name(path, false) + ": " + errno_text(code));
    }
    if (S_ISREG(st.st_mode)) {
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
    if (raw)
        info_ = info_for(SF_FORMAT_RAW | raw->subtype | SF_ENDIAN_LITTLE, raw->channels, raw->rate);
    std::string why;
    file_ = open_descriptor(fd, SFM_READ, &info_, &why);
    if (file_ == nullptr) {
        close_file(file_, fd_);
        throw Failure("cannot read " + display_name(path, false) + ": " + why +
                      (!raw && named_as_raw(path) ? " (samples without a header need --in-rate, --channels and --encoding)"
                                                  : ""));
    }
    if (info_.channels < 1 || rate_of(info_) < 1) {
        close_file(file_, fd_);
        throw Failure("cannot read " + display_name(path, false) + ": no channels or no sample rate");
    }
}

InputFile::~InputFile() { close_file(file_, fd_); }

}  // namespace resample
