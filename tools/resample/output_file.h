// The output: a file that appears under its name only when it is complete.
#ifndef QUILVANE_RESAMPLE_OUTPUT_FILE_H
#define QUILVANE_RESAMPLE_OUTPUT_FILE_H

#include <sndfile.h>

#include <string>

#include "input_file.h"
#include "temp_files.h"

namespace resample {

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

}  // namespace resample

#endif
