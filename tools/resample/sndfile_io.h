// Small pieces shared by the input and the output files: messages of
// libsndfile and of the system, and opening a stream on a descriptor.
#ifndef QUILVANE_RESAMPLE_SNDFILE_IO_H
#define QUILVANE_RESAMPLE_SNDFILE_IO_H

#include <sndfile.h>

#include <string>

namespace resample {

std::string errno_text(int code);

// libsndfile's message for a failed open, without its trailing newline or
// full stop, so that it fits on the tool's one line.
std::string sndfile_text(SNDFILE *file);

// The descriptor stays the caller's: it is closed after sf_close, or at
// once when the open fails, so that it is closed exactly once either way.
SNDFILE *open_descriptor(int fd, int mode, SF_INFO *info);

// Closes the stream, then the descriptor; both are left empty.
void close_file(SNDFILE *&file, int &fd);

}  // namespace resample

#endif
