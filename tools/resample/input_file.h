// The input: an audio file, or standard input ("-"), opened through
// libsndfile.
#ifndef QUILVANE_RESAMPLE_INPUT_FILE_H
#define QUILVANE_RESAMPLE_INPUT_FILE_H

#include <sndfile.h>
#include <sys/types.h>

#include <optional>
#include <string>

namespace resample {

// Samples with no header around them: little-endian, interleaved.
struct RawFormat {
    int rate = 0;
    int channels = 0;
    int subtype = 0;  // a libsndfile subtype
};

class InputFile {
public:
    // Throws Failure.
    InputFile(const std::string &path, const std::optional<RawFormat> &raw);
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    SNDFILE *handle() const { return file_; }
    const SF_INFO &info() const { return info_; }
    const std::string &path() const { return path_; }
    // What libsndfile reads through: the file, standard input, or the
    // unnamed copy of standard input.
    int descriptor() const { return read_fd_; }
    // The file read, by device and inode; both 0 when it is not a file.
    dev_t device() const { return device_; }
    ino_t inode() const { return inode_; }

private:
    std::string path_;
    SNDFILE *file_ = nullptr;
    int fd_ = -1;       // the descriptor to close, when it is ours
    int read_fd_ = -1;  // the descriptor read
    SF_INFO info_{};
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// How messages name a path: "standard input" and "standard output" for "-".
std::string display_name(const std::string &path, bool output);

}  // namespace resample

#endif
