// File types and sample formats: the output's type from a name or an
// extension, the format it is written in, and how formats are described.
#ifndef QUILVANE_RESAMPLE_FILE_TYPES_H
#define QUILVANE_RESAMPLE_FILE_TYPES_H

#include <string>

namespace resample {

// The libsndfile format (major type | subtype) of the output: the major type
// from the path's extension, the subtype as asked (0: that of the input).
// Throws Failure when the combination cannot be written.
int choose_output_format(const std::string &path, int input_format, int asked_subtype,
                         int channels, int rate);

// A short description of a format: "WAV, 16-bit PCM".
std::string describe_format(int format);

}  // namespace resample

#endif
