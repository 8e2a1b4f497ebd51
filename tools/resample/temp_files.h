// Temporary files that must not outlive the run: removed when the run fails,
// and by the signal handlers when it is interrupted.
#ifndef QUILVANE_RESAMPLE_TEMP_FILES_H
#define QUILVANE_RESAMPLE_TEMP_FILES_H

#include <string>

namespace resample {

// How many temporary files may exist at once: one for each job of a batch.
constexpr int kMostTempFiles = 256;

// Installs the handlers of the interrupting signals (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT): each removes every temporary file, then ends the process
// by the same signal. A signal the run was started with ignored stays
// ignored. SIGPIPE and SIGXFSZ are ignored, so that a closed pipe or a full
// quota is a failed write, reported like any other.
void install_interrupt_cleanup();

// A file created under a fresh name from `pattern` (which ends in "XXXXXX"),
// known to the signal handlers from the moment it exists until it is renamed
// or removed. The interrupting signals are held back in the calling thread
// around each step, so that no signal falls between creating the file and
// registering it, or between forgetting it and removing it.
class TempFile {
public:
    TempFile() = default;
    ~TempFile() { remove(); }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    // Creates the file (mode 0600, close-on-exec) and returns its descriptor,
    // or -1 with errno set.
    int create(const std::string &pattern);
    // Moves the file to `target`, replacing what is there; returns 0, or -1
    // with errno set (the file is then still registered).
    int rename_to(const std::string &target);
    // Removes the file, if there is one.
    void remove();
    const std::string &path() const { return path_; }

private:
    std::string path_;
    int slot_ = -1;
};

// A file with no name, for data that must go through a file on its way
// (standard input libsndfile cannot read from a pipe, output it cannot
// write to one): made in $TMPDIR (else /tmp) and unlinked at once, so that
// nothing is left whatever ends the run. Returns its descriptor (read and
// write, close-on-exec), or -1 with errno set.
int anonymous_temp_file();

}  // namespace resample

#endif
