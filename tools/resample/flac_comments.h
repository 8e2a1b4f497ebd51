// The Vorbis comments of a FLAC file beyond the ten libsndfile knows
// (ReplayGain, ALBUMARTIST, ISRC, anything): libsndfile neither reads nor
// writes them, so the tool reads them from the input itself and writes them
// into a FLAC output file once libsndfile has closed it.
#ifndef QUILVANE_RESAMPLE_FLAC_COMMENTS_H
#define QUILVANE_RESAMPLE_FLAC_COMMENTS_H

#include <string>
#include <vector>

namespace resample {

// The comments ("KEY=value", in their order) of the FLAC stream in the
// regular file `fd`, read with pread, other than those libsndfile carries
// as its string tags; none for anything else.
std::vector<std::string> flac_extra_comments(int fd);

// The comments' keys, each once, for a note: "ALBUMARTIST, ISRC".
std::string comment_keys(const std::vector<std::string> &comments);

// Whether a comment is a ReplayGain value, which a change of level makes
// wrong.
bool is_replay_gain(const std::string &comment);

// Adds the comments to the FLAC file's Vorbis comment block, moving what
// follows it further (the block only grows); returns false with errno set (EINVAL for a file it cannot
// parse) on failure.
bool add_flac_comments(int fd, const std::vector<std::string> &comments);

}  // namespace resample

#endif
