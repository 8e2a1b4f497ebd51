// Push mode: a stream converted chunk by chunk, the whole-signal conversion
// and the one-call form. The GIL is released around the library's calls.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <memory>
#include <optional>
#include <span>

#include "bindings.h"
#include "blocks.h"
#include "in_use.h"
#include "quilvane.hpp"

namespace py = pybind11;

namespace {

// Keeps one conversion stream alive between Python calls. The methods that touch the stream
// (process, reset, set_ratio, clone) first take busy_ through in_use_guard, because process()
// converts without the GIL and another thread could enter meanwhile. last_ratio_ follows the
// stream, so that the next chunk's room matches its ramp.
class push_converter {
public:
    push_converter(int converter, int channels)
        : conv_(static_cast<quilvane::converter_type>(converter), channels), converter_(converter) {}
    push_converter(const push_converter &) = delete;
    push_converter &operator=(const push_converter &) = delete;

    py::array_t<float> process(const float_block &in, double ratio, bool end_of_input) {
        in_use_guard guard(busy_);
        // The shape check and every raise stay outside the block that releases the GIL, since
        // building a Python error needs it.
        const long frames = block_frames(in, conv_.channels());
        // An invalid ratio gets one call, which the library refuses.
        const long room =
            quilvane::is_valid_ratio(ratio) ? chunk_room(frames, last_ratio_.value_or(ratio), ratio) : 1;
        output_buffer out(conv_.channels());
        chunk_result result;
        {
            py::gil_scoped_release nogil;
            result = convert_chunk(conv_, in.data(), frames, conv_.channels(), ratio, end_of_input, room, out);
        }
        if (result.status != chunk_status::ok)
            raise_chunk_error(result);
        // Reached only when the chunk succeeded; a failed one leaves the earlier ratio. After a
        // chunk at 1.0, one at 2.0 gets chunk_room(frames, 1.0, 2.0).
        last_ratio_ = ratio;
        return out.release();
    }

    void reset() {
        in_use_guard guard(busy_);
        conv_.reset();
        // With no last ratio, the next chunk's own ratio stands at both ends of chunk_room, as for
        // a new stream.
        last_ratio_.reset();
    }

    void set_ratio(double ratio) {
        in_use_guard guard(busy_);
        conv_.set_ratio(ratio);
        // Stored after the call, so an exception from the library leaves last_ratio_ as it was.
        last_ratio_ = ratio;
    }

    std::unique_ptr<push_converter> clone() {
        in_use_guard guard(busy_);
        // The constructor used here is private, which std::make_unique could not reach.
        return std::unique_ptr<push_converter>(new push_converter(*this, conv_.clone()));
    }

    int converter() const { return converter_; }
    int channels() const { return conv_.channels(); }
    // None until a first chunk or set_ratio, and again after reset. Takes no guard: last_ratio_ is
    // written only with the GIL held, so during a conversion on another thread this gives the
    // ratio from before that chunk.
    py::object last_ratio() const { return last_ratio_ ? py::object(py::float_(*last_ratio_)) : py::object(py::none()); }

private:
    // busy_ is not copied: the source is flagged while clone() runs, and a copied flag would leave
    // the new object refusing every call.
    push_converter(const push_converter &source, quilvane::converter copy)
        : conv_(std::move(copy)), converter_(source.converter_), last_ratio_(source.last_ratio_) {}

    quilvane::converter conv_;
    int converter_;
    // The ratio of the last chunk (or of set_ratio): where the next chunk's
    // ramp starts, which sets the room its calls get.
    std::optional<double> last_ratio_;
    std::atomic<bool> busy_{false};
};

// A whole signal as one stream: every frame in, drained to the end.
py::array_t<float> resample_stream(const float_block &in, double ratio, int converter) {
    const int channels = in.ndim() == 2 ? static_cast<int>(in.shape(1)) : 0;
    const long frames = block_frames(in, channels);
    const long room = quilvane::is_valid_ratio(ratio) ? chunk_room(frames, ratio, ratio) : 1;
    output_buffer out(channels);
    chunk_result result;
    {
        py::gil_scoped_release nogil;
        // Should this constructor throw, unwinding takes the GIL back before the exception reaches
        // the binding.
        quilvane::converter conv(static_cast<quilvane::converter_type>(converter), channels);
        result = convert_chunk(conv, in.data(), frames, channels, ratio, true, room, out);
    }
    if (result.status != chunk_status::ok)
        raise_chunk_error(result);
    return out.release();
}

// One call, with room for out_frames frames.
py::array_t<float> simple(const float_block &in, double ratio, int converter, long out_frames) {
    const int channels = in.ndim() == 2 ? static_cast<int>(in.shape(1)) : 0;
    block_frames(in, channels);  // refuses a block of the wrong shape
    output_buffer out(channels);
    // The sign is tested before the cast, which would turn -1 into the largest size_t.
    if (out_frames < 0 || !out.make_room(static_cast<std::size_t>(out_frames)))
        throw std::bad_alloc();
    // Spans count samples, not frames: 100 frames of 2 channels give 200.
    const std::span<const float> input(in.data(), static_cast<std::size_t>(in.size()));
    const std::span<float> output(out.end(), static_cast<std::size_t>(out_frames) * static_cast<std::size_t>(channels));
    quilvane::result made;
    {
        py::gil_scoped_release nogil;
        made = quilvane::simple(static_cast<quilvane::converter_type>(converter), channels, input, output, ratio);
    }
    // The array returned holds the frames made, which may be fewer than out_frames.
    out.add(static_cast<std::size_t>(made.output_frames_made));
    return out.release();
}

}  // namespace

void bind_push(py::module_ &m) {
    py::class_<push_converter>(m, "PushConverter")
        .def(py::init<int, int>(), py::arg("converter"), py::arg("channels"))
        .def("process", &push_converter::process, py::arg("block"), py::arg("ratio"), py::arg("end_of_input"))
        .def("reset", &push_converter::reset)
        .def("set_ratio", &push_converter::set_ratio, py::arg("ratio"))
        .def("clone", &push_converter::clone)
        .def_property_readonly("converter", &push_converter::converter)
        .def_property_readonly("channels", &push_converter::channels)
        .def_property_readonly("last_ratio", &push_converter::last_ratio);
    m.def("resample_stream", &resample_stream, py::arg("block"), py::arg("ratio"), py::arg("converter"));
    m.def("simple", &simple, py::arg("block"), py::arg("ratio"), py::arg("converter"), py::arg("out_frames"));
}
