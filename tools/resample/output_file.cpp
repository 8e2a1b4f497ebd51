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
        if (length < 0 || static_cast<size_t>(length) >= target.size())
            throw Failure("cannot write '" + path + "': cannot read the link '" + current + "'");
        target.resize(static_cast<size_t>(length));
        const auto slash = current.find_last_of('/');
        current = target[0] == '/' || slash == std::string::npos ? target
                                                                 : current.substr(0, slash + 1) + target;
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

OutputFile::OutputFile(const std::string &path, int format, int channels, int rate)
    : path_(path), target_(resolve_links(path)) {
    struct stat st {};
    const bool exists = stat(target_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        throw Failure("cannot write '" + path + "': it is a directory");
    const int fd = temp_.create(temp_pattern_for(target_));
    if (fd < 0)
        throw Failure("cannot write '" + path + "': " + errno_text(errno));
    // mkostemp makes the file private. A file replaced keeps its owner (when
    // the tool may give it) and its mode; a new one gets the usual mode.
    if (exists) {
        keep_owner(fd, st);
        fchmod(fd, st.st_mode & 07777);
    } else {
        fchmod(fd, 0666 & ~creation_mask());
    }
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
    if (temp_.rename_to(target_) != 0) {
        const int code = errno;
        discard();
        throw Failure("cannot write '" + path_ + "': " + errno_text(code));
    }
}

}  // namespace resample
