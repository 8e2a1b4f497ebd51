// The library's static texts, its ratio test and the names of its converters.
#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

#include "bindings.h"
#include "quilvane.hpp"

namespace py = pybind11;

namespace {

// The null test comes first because py::str reads the pointer as a C string.
py::object text_or_none(const char *text) {
    if (text == nullptr)
        return py::none();
    return py::str(text);
}

}  // namespace

void bind_info(py::module_ &m) {
    m.attr("VERSION_STRING") = QUILVANE_VERSION_STRING;
    m.attr("RATIO_MIN") = SRC_RATIO_MIN;
    m.attr("RATIO_MAX") = SRC_RATIO_MAX;
    m.def("version", [] { return std::string(src_get_version()); });
    m.def("name", [](int converter) { return text_or_none(src_get_name(converter)); });
    m.def("description", [](int converter) { return text_or_none(src_get_description(converter)); });
    m.def("strerror", [](int code) { return text_or_none(src_strerror(code)); });
    m.def("is_valid_ratio", [](double ratio) { return src_is_valid_ratio(ratio) != 0; });

    // The one table of the names users type, as (name, id) pairs, and the
    // canonical names by id.
    py::list aliases;
    for (const quilvane::converter_alias &alias : quilvane::converter_aliases)
        aliases.append(py::make_tuple(std::string(alias.name), static_cast<int>(alias.type)));
    m.attr("CONVERTER_ALIASES") = py::tuple(aliases);
    py::list names;
    for (const std::string_view name : quilvane::converter_names)
        names.append(std::string(name));
    m.attr("CONVERTER_NAMES") = py::tuple(names);
}
