// Small pieces shared by the input and the output files: messages of
// libsndfile and of the system, and opening a stream on a descriptor.
#ifndef QUILVANE_RESAMPLE_SNDFILE_IO_H
#define QUILVANE_RESAMPLE_SNDFILE_IO_H

#include <sndfile.h>

#include <string>

namespace resample {

std::string errno_text(int code);

// libsndfile's message about a stream, without its trailing newline or
// full stop, so that it fits on the tool's one line.
std::string sndfile_text(SNDFILE *file);

// Opens a stream on the descriptor, or on virtual I/O; on failure returns
// nullptr and sets `why` to libsndfile's message (which it keeps in one
// place for all threads, so the open and the message are taken together).
// The descriptor stays the caller's, to close after sf_close or when the
// open fails: libsndfile reads and writes through a copy of it.
SNDFILE *open_descriptor(int fd, int mode, SF_INFO *info, std::string *why);
SNDFILE *open_virtual(SF_VIRTUAL_IO *io, void *user, int mode, SF_INFO *info, std::string *why);

// Closes the stream, then the descriptor; both are left empty.
void close_file(SNDFILE *&file, int &fd);

}  // namespace resample

#endif
