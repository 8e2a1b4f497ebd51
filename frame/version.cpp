// The version text and the one ratio test that every check uses.
#include "frame/arith.h"
#include "frame/internal.h"

namespace {
const char version_text[] =
    "quilvane-0.2.2 (c) the quilvane developers; band-limited sample rate conversion";
}

extern "C" const char *src_get_version(void) { return version_text; }

extern "C" int src_is_valid_ratio(double ratio) { return is_valid_ratio(ratio) ? 1 : 0; }
