// The input: an audio file opened through libsndfile.
#ifndef QUILVANE_RESAMPLE_INPUT_FILE_H
#define QUILVANE_RESAMPLE_INPUT_FILE_H

#include <sndfile.h>
#include <sys/types.h>

#include <string>

namespace resample {

class InputFile {
public:
    explicit InputFile(const std::string &path);  // throws Failure
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    SNDFILE *handle() const { return file_; }
    const SF_INFO &info() const { return info_; }
    const std::string &path() const { return path_; }
    dev_t device() const { return device_; }
    ino_t inode() const { return inode_; }

private:
    std::string path_;
    SNDFILE *file_ = nullptr;
    int fd_ = -1;
    SF_INFO info_{};
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

}  // namespace resample

#endif
