#include "library_error.h"

#include <string>

#include "quilvane.h"

namespace py = pybind11;

void raise_library_error(int code) {
    const char *text = src_strerror(code);
    const std::string message = text != nullptr ? text : "Unknown error code " + std::to_string(code) + ".";
    // The class lives in the Python layer, so that it is one class for
    // errors found there and errors found here.
    py::object error = py::module_::import("quilvane._errors").attr("Error");
    PyErr_SetObject(error.ptr(), error(message, code).ptr());
    throw py::error_already_set();
}
