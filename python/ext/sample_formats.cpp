// The library's sample format helpers, on whole arrays of any shape (short
// and int are the 16-bit and 32-bit samples on every target). The helpers
// count samples in an int, so large arrays go in pieces.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <climits>
#include <vector>

#include "bindings.h"
#include "quilvane.h"

namespace py = pybind11;

namespace {

template <class From, class To>
py::array_t<To> convert(const py::array_t<From, py::array::c_style> &in, void (*helper)(const From *, To *, int)) {
    std::vector<py::ssize_t> shape(in.shape(), in.shape() + in.ndim());
    py::array_t<To> out(shape);
    const From *src = in.data();
    To *dst = out.mutable_data();
    py::ssize_t left = in.size();
    {
        py::gil_scoped_release nogil;
        while (left > 0) {
            const int piece = left > INT_MAX ? INT_MAX : static_cast<int>(left);
            helper(src, dst, piece);
            src += piece;
            dst += piece;
            left -= piece;
        }
    }
    return out;
}

}  // namespace

void bind_sample_formats(py::module_ &m) {
    m.def("short_to_float", [](const py::array_t<short, py::array::c_style> &in) {
        return convert<short, float>(in, src_short_to_float_array);
    });
    m.def("float_to_short", [](const py::array_t<float, py::array::c_style> &in) {
        return convert<float, short>(in, src_float_to_short_array);
    });
    m.def("int_to_float", [](const py::array_t<int, py::array::c_style> &in) {
        return convert<int, float>(in, src_int_to_float_array);
    });
    m.def("float_to_int", [](const py::array_t<float, py::array::c_style> &in) {
        return convert<float, int>(in, src_float_to_int_array);
    });
}
