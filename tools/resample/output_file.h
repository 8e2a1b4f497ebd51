// The output: a file that appears under its name only when it is complete,
// or a stream (standard output, a pipe, a device) written as it goes.
#ifndef QUILVANE_RESAMPLE_OUTPUT_FILE_H
#define QUILVANE_RESAMPLE_OUTPUT_FILE_H

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "input_file.h"
#include "pipe_writer.h"
#include "temp_files.h"

namespace resample {

// Reads what the output files need of the process (its file creation mask)
// while only one thread runs.
void prepare_output_files();

// The temporary file's name beside `target`: ".NAME.quilvane-partial-XXXXXX".
std::string temp_pattern_for(const std::string &target);

// Whether the output is written as a stream: "-" (standard output), or a
// path that names something other than a regular file or a directory (a
// FIFO, a device such as /dev/stdout).
bool is_stream_output(const std::string &path);

// Whether the output is this process's standard output: "-", or a name for
// it such as /dev/stdout.
bool is_standard_output(const std::string &path);

// Refuses an output that names a directory, or is the input file itself
// through any link (the same device and inode), standard output included,
// or (unless `force`) a file the user may not write.
void check_output_path(const std::string &output, const InputFile &input, bool force);

// A file path is written to a temporary file in the directory of the file
// it leads to (through symbolic links); commit() renames it to that file,
// and anything short of that removes it. A file replaced keeps its mode.
// A stream is written directly where libsndfile can, through PipeWriter
// for WAV and CAF into a pipe, and through an unnamed temporary file for
// other types it cannot write into one.
class OutputFile {
public:
    // `frames`: the output's length when it is known in advance, else -1,
    // for a WAV header sent into a pipe before the end. Throws.
    OutputFile(const std::string &path, int format, int channels, int rate, std::int64_t frames);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    SNDFILE *handle() const { return file_; }
    // The descriptor of the file that commit() syncs before renaming it, or
    // -1 for a stream.
    int synced_descriptor() const { return fd_; }

    // Whether add_comments_on_commit can be used: a FLAC file, not a stream.
    bool holds_flac_comments() const;
    // Vorbis comments libsndfile cannot write, added to the file by commit().
    void add_comments_on_commit(std::vector<std::string> comments) { comments_ = std::move(comments); }
    void commit();  // throws Failure

    // The length a header sent into a pipe gave before the samples were
    // written, or -1: a different count makes that header wrong.
    std::int64_t promised_frames() const { return promised_frames_; }

    // The message of a write that failed, naming the output; `code` is the
    // errno of the failed call.
    std::string write_failure(const std::string &detail, int code) const;

private:
    void open_file(int format, int channels, int rate);
    void open_stream(int format, int channels, int rate, std::int64_t frames);
    void discard();

    std::string path_;
    std::string target_;  // the path with its symbolic links followed
    TempFile temp_;
    SNDFILE *file_ = nullptr;
    int fd_ = -1;         // what libsndfile writes to, when it is ours to close
    int stream_fd_ = -1;  // the stream's descriptor
    bool own_stream_fd_ = false;
    std::unique_ptr<PipeWriter> pipe_;
    int spool_ = -1;  // the unnamed file a stream goes through, or -1
    std::int64_t promised_frames_ = -1;
    int major_ = 0;
    std::vector<std::string> comments_;
};

}  // namespace resample

#endif
