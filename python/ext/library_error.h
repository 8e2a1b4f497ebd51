// Failures reported by the library, raised as quilvane.Error with the
// library's code and its exact message.
#ifndef QUILVANE_PY_LIBRARY_ERROR_H
#define QUILVANE_PY_LIBRARY_ERROR_H

#include <pybind11/pybind11.h>

// Raises quilvane.Error(code); the GIL must be held.
[[noreturn]] void raise_library_error(int code);

#endif
