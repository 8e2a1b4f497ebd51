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

// Reads what the output files need of the process (its file creation mask)
// while only one thread runs.
void prepare_output_files();

// The temporary file's name beside `target`: ".NAME.quilvane-partial-XXXXXX".
std::string temp_pattern_for(const std::string &target);

// Writes to a temporary file in the directory of the file the path leads to
// (through symbolic links); commit() renames it to that file, and anything
// short of that removes it. A file replaced keeps its mode.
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
    std::string target_;  // the path with its symbolic links followed
    TempFile temp_;
    SNDFILE *file_ = nullptr;
    int fd_ = -1;
};

}  // namespace resample

#endif
