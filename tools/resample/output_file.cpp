#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "failure.h"
#include "file_types.h"
#include "flac_comments.h"
#include "sf_info.h"
#include "sndfile_io.h"

namespace resample {

namespace {

// The file a path leads to through any symbolic links, so that writing
// replaces the link's target and leaves the link as it is. The target need
// not exist.
std::string resolve_links(const std::string &path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t length = readlink(current.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<size_t>(length) >= target.size())
            throw Failure("cannot write '" + path + "': cannot read the link '" + current + "'");
        target.resize(static_cast<size_t>(length));
        const auto slash = current.find_last_of('/');
        const bool absolute = target[0] == '/';
        current = absolute || slash == std::string::npos ? target : current.substr(0, slash + 1) + target;
    }
    throw Failure("cannot write '" + path + "': too many levels of symbolic links");
}

// The process's file creation mask, read once: reading it means setting it,
// which must not race with another thread's reading.
mode_t creation_mask() {
    static const mode_t mask = [] {
        const mode_t m = umask(0);
        umask(m);
        return m;
    }();
    return mask;
}

// Gives the new file the owner of the one it replaces where the tool may,
// else its group where it may; else it is the user's own, like a new file.
void keep_owner(int fd, const struct stat &replaced) {
    if (fchown(fd, replaced.st_uid, replaced.st_gid) == 0)
        return;
    const int ignored = fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
    (void)ignored;
}

}  // namespace

void prepare_output_files() { creation_mask(); }

std::string temp_pattern_for(const std::string &target) {
    const auto slash = target.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    // A long name is shortened in the temporary one, which must still fit
    // within a file name's 255 bytes.
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string base = name.substr(0, 200);
    return dir + "." + base + ".quilvane-partial-XXXXXX";
}

bool is_stream_output(const std::string &path) {
    if (path == "-")
        return true;
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

void check_output_path(const std::string &output, const InputFile &input, bool force) {
    struct stat st {};
    const int found = output == "-" ? fstat(STDOUT_FILENO, &st) : stat(output.c_str(), &st);
    if (found != 0)
        return;
    if (S_ISDIR(st.st_mode))
        throw Failure("cannot write '" + output + "': it is a directory");
    if (input.inode() != 0 && st.st_dev == input.device() && st.st_ino == input.inode())
        throw Failure((output == "-" ? "standard output" : "output '" + output + "'") +
                      " is the input file; refusing to overwrite it");
    // The file is replaced by a rename, which its write bit does not stop:
    // it is asked for here, as cp and sox find it when they open the file.
    if (output != "-" && S_ISREG(st.st_mode) && !force && access(output.c_str(), W_OK) != 0 &&
        errno == EACCES)
        throw Failure("cannot write '" + output + "': " + errno_text(EACCES) +
                      " (--force replaces a write-protected file)");
}

bool is_standard_output(const std::string &path) {
    if (path == "-")
        return true;
    struct stat named {}, out {};
    return stat(path.c_str(), &named) == 0 && fstat(STDOUT_FILENO, &out) == 0 &&
           named.st_dev == out.st_dev && named.st_ino == out.st_ino;
}

OutputFile::OutputFile(const std::string &path, int format, int channels, int rate, std::int64_t frames)
    : path_(path), major_(format & SF_FORMAT_TYPEMASK) {
    if (is_stream_output(path))
        open_stream(format, channels, rate, frames);
    else
        open_file(format, channels, rate);
}

void OutputFile::open_file(int format, int channels, int rate) {
    target_ = resolve_links(path_);
    struct stat st {};
    const bool exists = stat(target_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        throw Failure("cannot write '" + path_ + "': it is a directory");
    const int fd = temp_.create(temp_pattern_for(target_));
    if (fd < 0)
        throw Failure("cannot write '" + path_ + "': " + errno_text(errno));
    fd_ = fd;
    // mkostemp makes the file private. A file replaced keeps its owner (when
    // the tool may give it) and its mode; a new one gets the usual mode.
    if (exists) {
        keep_owner(fd, st);
        fchmod(fd, st.st_mode & 07777);
    } else {
        fchmod(fd, 0666 & ~creation_mask());
    }
    SF_INFO info = info_for(format, channels, rate);
    std::string why;
    file_ = open_descriptor(fd, SFM_WRITE, &info, &why);
    if (file_ == nullptr) {
        discard();
        throw Failure("cannot write '" + path_ + "': " + why);
    }
}

void OutputFile::open_stream(int format, int channels, int rate, std::int64_t frames) {
    const std::string name = display_name(path_, true);
    if (path_ == "-") {
        stream_fd_ = STDOUT_FILENO;
        if (isatty(stream_fd_) == 1)
            throw Failure("standard output is a terminal (redirect it, or name an output file)");
    } else {
        stream_fd_ = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
        if (stream_fd_ < 0)
            throw Failure("cannot write " + name + ": " + errno_text(errno));
        own_stream_fd_ = true;
    }
    SF_INFO info = info_for(format, channels, rate);
    std::string why;
    const int major = format & SF_FORMAT_TYPEMASK;
    // A stream that can seek (a redirected file, a device) takes any type
    // as a file would; a pipe only some. (libsndfile cannot be asked: a
    // refused open has written part of a header already.)
    const bool seekable = lseek(stream_fd_, 0, SEEK_CUR) >= 0;
    if (seekable || major == SF_FORMAT_RAW || major == SF_FORMAT_AU || major == SF_FORMAT_OGG) {
        file_ = open_descriptor(stream_fd_, SFM_WRITE, &info, &why);
    } else if (PipeWriter::handles(major)) {
        // WAV's data size is the frames times a fixed frame size, for the
        // plain sample formats.
        const int bytes = sample_bytes(format & SF_FORMAT_SUBMASK);
        const bool wav = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX;
        std::int64_t data_bytes = -1;
        if (wav && frames >= 0 && bytes > 0 && frames < (std::int64_t{1} << 40)) {
            data_bytes = frames * channels * bytes;
            promised_frames_ = frames;
        }
        pipe_ = std::make_unique<PipeWriter>(stream_fd_, major, data_bytes);
        file_ = open_virtual(pipe_->io(), pipe_.get(), SFM_WRITE, &info, &why);
    } else {
        spool_ = anonymous_temp_file();
        if (spool_ < 0)
            throw Failure("cannot make a temporary file for " + name + ": " + errno_text(errno));
        file_ = open_descriptor(spool_, SFM_WRITE, &info, &why);
    }
    if (file_ == nullptr) {
        discard();
        throw Failure("cannot write " + name + ": " + why);
    }
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::holds_flac_comments() const { return major_ == SF_FORMAT_FLAC && fd_ >= 0; }

void OutputFile::discard() {
    close_file(file_, fd_);
    temp_.remove();
    if (spool_ >= 0)
        close(spool_);
    spool_ = -1;
    if (own_stream_fd_ && stream_fd_ >= 0)
        close(stream_fd_);
    stream_fd_ = -1;
    own_stream_fd_ = false;
}

std::string OutputFile::write_failure(const std::string &detail, int code) const {
    if (pipe_ && pipe_->error() != 0)
        code = pipe_->error();
    const std::string name = display_name(path_, true);
    if (code == EPIPE)
        return "cannot write " + name + ": the pipe was closed (by the program reading it)";
    if (pipe_ && pipe_->error() != 0)
        return "cannot write " + name + ": " + errno_text(code);
    return "cannot write " + name + ": " + detail;
}

void OutputFile::commit() {
    const int error = sf_error(file_);
    const std::string why = error != 0 ? sndfile_text(file_) : std::string();
    // sf_close writes the final header; its result and that of the
    // descriptor's close tell whether the file is whole.
    const int closed = sf_close(file_);
    file_ = nullptr;
    if (stream_fd_ >= 0) {
        errno = 0;
        bool sent = closed == 0 && error == 0;
        if (sent && pipe_)
            sent = pipe_->finish();
        else if (sent && spool_ >= 0)
            sent = copy_file_to(spool_, stream_fd_);
        if (sent && own_stream_fd_) {
            sent = close(stream_fd_) == 0;
            own_stream_fd_ = false;
        }
        const int code = errno;
        discard();
        if (!sent)
            throw Failure(write_failure(!why.empty()   ? why
                                        : code != 0    ? errno_text(code)
                                                       : "write failed",
                                        code));
        return;
    }
    if (error == 0 && closed == 0 && !comments_.empty() && !add_flac_comments(fd_, comments_)) {
        const int code = errno;
        discard();
        throw Failure("cannot write '" + path_ + "': adding its Vorbis comments: " + errno_text(code));
    }
    const int synced = fsync(fd_);
    const int sync_error = errno;
    const int released = close(fd_);
    fd_ = -1;
    if (error != 0 || closed != 0 || synced != 0 || released != 0) {
        discard();
        throw Failure("cannot write '" + path_ + "': " +
                      (!why.empty() ? why : synced != 0 ? errno_text(sync_error) : "write failed"));
    }
    if (temp_.rename_to(target_) != 0) {
        const int code = errno;
        discard();
        throw Failure("cannot write '" + path_ + "': " + errno_text(code));
    }
}

}  // namespace resample
