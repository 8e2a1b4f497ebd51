// The converters by id and by the short names the command line accepts.
#ifndef QUILVANE_RESAMPLE_CONVERTERS_H
#define QUILVANE_RESAMPLE_CONVERTERS_H

#include <string>

namespace resample {

constexpr int kConverterCount = 5;

// The short name of a converter id ("best", "medium", "fastest", "zoh",
// "linear").
const char *converter_short_name(int id);

// The library's display name of an id, or the short name when the library
// has none.
std::string converter_display_name(int id);

// An id from "0".."4" or a short name (a few aliases too); throws UsageError.
int parse_converter(const std::string &text);

}  // namespace resample

#endif
