/*
 * Translates both ways between converter ids and names through the quilvane C++ layer, so the
 * accepted names and the range quoted in the error follow its table.
 */
#include "converters.h"

#include "failure.h"

namespace resample {

std::string converter_display_name(int id) {
    const auto type = static_cast<quilvane::converter_type>(id);
    if (const std::string_view name = quilvane::name(type); !name.empty())
        return std::string(name);
    const std::string_view canonical = quilvane::canonical_name(type);
    return !canonical.empty() ? std::string(canonical) : "converter " + std::to_string(id);
}

int parse_converter(const std::string &text) {
    if (const auto type = quilvane::converter_from_name(text))
        return static_cast<int>(*type);
    // Only text that names no converter gets here; the list ends at the highest id, one below the
    // count.
    std::string known;
    for (const std::string_view name : quilvane::converter_names)
        known.append(known.empty() ? "" : ", ").append(name);
    throw UsageError("unknown converter '" + text + "' (use " + known + " or 0 to " +
                     std::to_string(kConverterCount - 1) + ")");
}

}  // namespace resample
