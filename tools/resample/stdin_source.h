// Standard input as libsndfile can read it. A file redirected to it is read
// in place. From a pipe, libsndfile reads most types itself; FLAC, CAF,
// RF64 and VOC it cannot, so those are first copied whole into an unnamed
// temporary file.
// Telling which means reading the first bytes, which a relay then hands to
// libsndfile through a pipe of the tool's own, followed by the rest.
#ifndef QUILVANE_RESAMPLE_STDIN_SOURCE_H
#define QUILVANE_RESAMPLE_STDIN_SOURCE_H

namespace resample {

// The descriptor to read standard input through; `raw` input (no header to
// look at) is read from it directly. The caller closes the descriptor when
// it is not 0. Throws Failure.
int open_standard_input(bool raw);

}  // namespace resample

#endif
