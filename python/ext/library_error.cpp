#include <exception>

#include "bindings.h"
#include "quilvane.hpp"

namespace py = pybind11;

void bind_library_errors(py::module_ &) {
    // Runs at the binding's boundary, with the GIL held.
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown)
                std::rethrow_exception(thrown);
        } catch (const quilvane::error &e) {
            // The class lives in the Python layer, so that it is one class
            // for errors found there and errors found here.
            py::object error = py::module_::import("quilvane._errors").attr("Error");
            PyErr_SetObject(error.ptr(), error(e.what(), e.code()).ptr());
        }
    });
}
