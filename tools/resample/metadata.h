// What a file says about its audio besides the samples: string tags and
// the speaker position of each channel.
#ifndef QUILVANE_RESAMPLE_METADATA_H
#define QUILVANE_RESAMPLE_METADATA_H

#include <sndfile.h>

#include <string>
#include <utility>
#include <vector>

namespace resample {

struct Metadata {
    std::vector<std::pair<int, std::string>> strings;  // SF_STR_* and text
    std::vector<int> channel_map;                      // SF_CHANNEL_MAP_*; empty: none
};

Metadata read_metadata(SNDFILE *file, int channels);

// Writes what the output can hold; to be called before the first samples
// are written. Returns what it could not keep, as a phrase for a note ("the
// channel map, the album"), or "" when everything was kept.
std::string write_metadata(SNDFILE *file, const Metadata &metadata);

}  // namespace resample

#endif
