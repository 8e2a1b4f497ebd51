// The stream description of libsndfile, reached by position: its fields are,
// in order, frames, rate in Hz, channels, format, sections and seekable.
#ifndef QUILVANE_TOOLS_RESAMPLE_SF_INFO_H
#define QUILVANE_TOOLS_RESAMPLE_SF_INFO_H

#include <sndfile.h>

inline int rate_of(const SF_INFO &info) {
    const auto &[frames, rate, channels, format, sections, seekable] = info;
    return rate;
}

// A description for a stream to be written (or checked) at rate Hz.
inline SF_INFO info_for(int format, int channels, int rate) {
    return SF_INFO{0, rate, channels, format, 0, 0};
}

#endif
