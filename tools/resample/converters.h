// The converters by id and by the names the command line accepts, from the
// C++ layer's one table of converter names.
#ifndef QUILVANE_RESAMPLE_CONVERTERS_H
#define QUILVANE_RESAMPLE_CONVERTERS_H

#include <quilvane.hpp>

#include <string>

namespace resample {

constexpr int kConverterCount = static_cast<int>(quilvane::converter_names.size());

// The library's display name of an id, or the canonical name when the
// library has none.
std::string converter_display_name(int id);

// An id from a name of the table ("best", "hold", "3", ...); throws UsageError.
int parse_converter(const std::string &text);

}  // namespace resample

#endif
