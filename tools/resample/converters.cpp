/*
 * Translates between converter ids and names through one table that is searched from the front.
 * Going from id to name the first matching row wins, so the order of rows matters; going from name
 * to id every row counts.
 */
#include "converters.h"

#include <quilvane.h>

#include "failure.h"

namespace resample {

namespace {

struct Alias {
    const char *name;
    int id;
};

// The first name of each id is its short name.
constexpr Alias kAliases[] = {
    {"best", SRC_CONV_SINC_BEST},       {"sinc-best", SRC_CONV_SINC_BEST},
    {"medium", SRC_CONV_SINC_MEDIUM},   {"sinc-medium", SRC_CONV_SINC_MEDIUM},
    {"fastest", SRC_CONV_SINC_FASTEST}, {"sinc-fastest", SRC_CONV_SINC_FASTEST},
    {"zoh", SRC_CONV_ZOH},              {"hold", SRC_CONV_ZOH},
    {"linear", SRC_CONV_LINEAR},
};

}  // namespace

// Returns null for an id that is not in the table, so callers have to check, as
// converter_display_name does.
const char *converter_short_name(int id) {
    for (const Alias &a : kAliases)
        if (a.id == id)
            return a.name;
    return nullptr;
}

std::string converter_display_name(int id) {
    const char *name = src_get_name(id);
    if (name != nullptr)
        return name;
    const char *short_name = converter_short_name(id);
    return short_name != nullptr ? short_name : "converter " + std::to_string(id);
}

int parse_converter(const std::string &text) {
    // A single digit below kConverterCount is the id itself. "5" and "04" fall through to the
    // names, match none and throw; names are compared with case.
    if (text.size() == 1 && text[0] >= '0' && text[0] < '0' + kConverterCount)
        return text[0] - '0';
    for (const Alias &a : kAliases)
        if (text == a.name)
            return a.id;
    throw UsageError("unknown converter '" + text +
                     "' (use best, medium, fastest, zoh, linear or 0 to 4)");
}

}  // namespace resample
