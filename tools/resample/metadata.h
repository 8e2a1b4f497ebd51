// What a file says about its audio besides the samples: string tags, the
// speaker position of each channel, a broadcast WAV's bext chunk and cue
// points.
#ifndef QUILVANE_RESAMPLE_METADATA_H
#define QUILVANE_RESAMPLE_METADATA_H

#include <sndfile.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace resample {

// bext with room for a long coding history.
typedef SF_BROADCAST_INFO_VAR(16384) BroadcastInfo;

struct Metadata {
    std::vector<std::pair<int, std::string>> strings;  // SF_STR_* and text
    std::vector<int> channel_map;                      // SF_CHANNEL_MAP_*; empty: none
    std::shared_ptr<const BroadcastInfo> broadcast;    // null: none
    std::vector<SF_CUE_POINT> cues;
};

Metadata read_metadata(SNDFILE *file, int channels);

// The metadata of a stream at another rate: the bext time reference and the
// cue points' positions (sample counts) mapped by `position`, as a length
// is (round(n x out / in)).
Metadata at_new_rate(const Metadata &metadata, const std::function<std::int64_t(std::int64_t)> &position);

// Writes what the output can hold; to be called before the first samples
// are written. Returns what libsndfile refused, as a phrase for a note
// ("the channel map, the album"), or "" when it took everything.
std::string write_metadata(SNDFILE *file, const Metadata &metadata);

// What a file of this format keeps of `metadata` when written as
// write_metadata writes it, found by writing a short file of it in memory
// and reading it back (libsndfile takes some things it never writes, such
// as AIFF's date or CAF's cue points). The phrase as for write_metadata;
// `refused`, write_metadata's own, where no such file can be made.
std::string metadata_lost(int format, int channels, int rate, const Metadata &metadata,
                          const std::string &refused);

}  // namespace resample

#endif
