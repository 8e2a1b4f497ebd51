// The parts of the extension module, each registered by its own file.
#ifndef QUILVANE_PY_BINDINGS_H
#define QUILVANE_PY_BINDINGS_H

#include <pybind11/pybind11.h>

// quilvane::error leaving a binding becomes quilvane.Error, with its code
// and message.
void bind_library_errors(pybind11::module_ &m);
void bind_info(pybind11::module_ &m);
void bind_sample_formats(pybind11::module_ &m);
void bind_push(pybind11::module_ &m);
void bind_pull(pybind11::module_ &m);
void bind_parallel(pybind11::module_ &m);

#endif
