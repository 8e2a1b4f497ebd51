// A file that ends before its header says it does: a copy cut short, a
// download that stopped. libsndfile reads what is there without an error
// (and for most types sets the length to what is there), so the tool looks
// at what the header said itself.
#ifndef QUILVANE_RESAMPLE_PREMATURE_END_H
#define QUILVANE_RESAMPLE_PREMATURE_END_H

#include <sndfile.h>

#include <cstdint>
#include <string>

namespace resample {

// After the whole input was read: "" for a whole file, else what the header
// promised and what was there ("the header says 1152000 bytes, the file
// holds 38357"). `header_frames` is the length libsndfile reported on opening,
// `log` its log of the file (SFC_GET_LOG_INFO).
std::string premature_end(int format, std::int64_t header_frames, std::int64_t frames_read,
                          const std::string &log);

// Whether the header's sizes say "until the end" (0xFFFFFFFF, a streamed
// WAV): its length is then no length.
bool length_unknown(const std::string &log);

// libsndfile's log of the file so far.
std::string sndfile_log(SNDFILE *file);

}  // namespace resample

#endif
