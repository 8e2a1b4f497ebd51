// Audio files through libsndfile: the input, and an output that appears under
// its name only when it is complete.
#ifndef QUILVANE_RESAMPLE_SOUND_FILE_H
#define QUILVANE_RESAMPLE_SOUND_FILE_H

#include <sndfile.h>

#include <string>

#include "options.h"
#include "temp_files.h"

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

// The libsndfile format (major type | subtype) of the output: the major type
// from the path's extension, the subtype as asked (0: that of the input).
// Throws Failure when the combination cannot be written.
int choose_output_format(const std::string &path, int input_format, int asked_subtype,
                         int channels, int rate);

// Refuses an output path that names a directory, or the input file itself
// through any link (the same device and inode).
void check_output_path(const std::string &output, const InputFile &input);

// Writes to a temporary file in the output's directory; commit() renames it
// to the output path, and anything short of that removes it.
class OutputFile {
public:
    OutputFile(const std::string &path, int format, int channels, int rate);  // throws
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    SNDFILE *handle() const { return file_; }
    const std::string &path() const { return path_; }
    void commit();  // throws Failure

private:
    void discard();
    std::string path_;
    TempFile temp_;
    SNDFILE *file_ = nullptr;
    int fd_ = -1;
};

// A short description of a format: "WAV, 16-bit PCM".
std::string describe_format(int format);

}  // namespace resample

#endif
