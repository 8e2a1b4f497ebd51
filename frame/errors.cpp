// Messages of the error codes, indexed by code.
#include "frame/internal.h"

namespace {

// Position alone ties a message to its code, so a new code needs its text at the matching place
// and a raised SRC_E_MAX. One string too many fails to compile, while one too few leaves a null
// entry at the end, which src_strerror would return as if the code were unknown.
const char *const messages[SRC_E_MAX + 1] = {
    "No error.",
    "Malloc failed.",
    "SRC_STATE pointer is NULL.",
    "SRC_DATA pointer is NULL.",
    "SRC_DATA->data_out or SRC_DATA->data_in is NULL.",
    "Internal error. No private data.",
    "SRC ratio outside [1/256, 256] range.",
    "Internal error. No process pointer.",
    "Internal error. SHIFT_BITS too large.",
    "Internal error. Filter length too large.",
    "Bad converter number.",
    "Channel count must be >= 1.",
    "Internal error. Bad buffer length. Please report this.",
    "Internal error. Input data / internal buffer size difference. Please report this.",
    "Internal error. Private pointer is NULL. Please report this.",
    "src_process() called without reset after end_of_input.",
    "Input and output data arrays overlap.",
    "Supplied callback function pointer is NULL.",
    "Calling mode differs from initialisation mode (ie process v callback).",
    "Callback function pointer is NULL in src_callback_read ().",
    "This converter only allows constant conversion ratios.",
    "Internal error : Bad length in prepare_data ().",
    "Error : Someone is trampling on my internal state.",
    "Placeholder. No error defined for this error number.",
};

}  // namespace

// Returns a string literal, which the caller must not free, or null for a code outside 0 to
// SRC_E_MAX: -1, for instance, becomes UINT_MAX and fails the test.
extern "C" const char *src_strerror(int error) {
    // One unsigned comparison refuses every negative code as well.
    if (static_cast<unsigned>(error) > static_cast<unsigned>(SRC_E_MAX))
        return nullptr;
    return messages[error];
}
