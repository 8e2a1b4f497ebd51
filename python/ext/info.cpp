// The library's static texts and its ratio test.
#include <pybind11/pybind11.h>

#include "bindings.h"
#include "quilvane.h"

namespace py = pybind11;

namespace {

// The null test comes first because py::str reads the pointer as a C string.
py::object text_or_none(const char *text) {
    if (text == nullptr)
        return py::none();
    return py::str(text);
}

}  // namespace

// The constants are copied into the module once, when it is initialised, while the functions ask
// the library on each call. Texts the library answers with null reach Python as None.
void bind_info(py::module_ &m) {
    m.attr("VERSION_STRING") = QUILVANE_VERSION_STRING;
    m.attr("RATIO_MIN") = SRC_RATIO_MIN;
    m.attr("RATIO_MAX") = SRC_RATIO_MAX;
    m.def("version", [] { return std::string(src_get_version()); });
    m.def("name", [](int converter) { return text_or_none(src_get_name(converter)); });
    m.def("description", [](int converter) { return text_or_none(src_get_description(converter)); });
    m.def("strerror", [](int code) { return text_or_none(src_strerror(code)); });
    m.def("is_valid_ratio", [](double ratio) { return src_is_valid_ratio(ratio) != 0; });
}
