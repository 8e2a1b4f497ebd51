// The extension module: the library's own code with a thin layer of
// bindings. The Python package wraps it (dtypes, layouts, converter names).
#include "bindings.h"

PYBIND11_MODULE(_quilvane, m) {
    m.doc() = "quilvane's C library, bound for the quilvane package; use the package, not this module.";
    bind_library_errors(m);
    bind_info(m);
    bind_sample_formats(m);
    bind_push(m);
    bind_pull(m);
    bind_parallel(m);
}
