// Push mode: a stream converted chunk by chunk, the whole-signal conversion
// and the one-call form. The GIL is released around the library's calls.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <memory>

#include "bindings.h"
#include "blocks.h"
#include "in_use.h"
#include "library_error.h"
#include "quilvane.h"

namespace py = pybind11;

namespace {

// Owns one library stream and remembers the ratio it last ran at. The methods that use state_ take
// busy_ first, since process gives up the GIL halfway; the read-only properties do not take it.
class push_converter {
public:
    push_converter(int converter, int channels) : converter_(converter), channels_(channels) {
        int code = SRC_E_OK;
        state_ = src_new(converter, channels, &code);
        // A null state without a code is reported as out of memory. Throwing here skips the
        // destructor, and there is no state to delete.
        if (state_ == nullptr)
            raise_library_error(code != SRC_E_OK ? code : SRC_E_NOMEM);
    }
    ~push_converter() { src_delete(state_); }
    push_converter(const push_converter &) = delete;
    push_converter &operator=(const push_converter &) = delete;

    py::array_t<float> process(const float_block &in, double ratio, bool end_of_input) {
        in_use_guard guard(busy_);
        const long frames = block_frames(in, channels_);
        // An invalid ratio gets one call, which the library refuses.
        const long room = src_is_valid_ratio(ratio) ? chunk_room(frames, has_last_ ? last_ratio_ : ratio, ratio) : 1;
        output_buffer out(channels_);
        chunk_result result;
        {
            // The guard outlives this scope, so the object stays marked as in use while other
            // Python threads run. Errors wait until the scope has closed, because raising them
            // needs the GIL.
            py::gil_scoped_release nogil;
            result = convert_chunk(state_, in.data(), frames, channels_, ratio, end_of_input, room, out);
        }
        // On failure the output made so far is dropped with the buffer, and last_ratio_ keeps its
        // earlier value.
        if (result.status != chunk_status::ok)
            raise_chunk_error(result);
        last_ratio_ = ratio;
        has_last_ = true;
        return out.release();
    }

    void reset() {
        in_use_guard guard(busy_);
        check(src_reset(state_));
        // The next chunk then sizes its room from its own ratio alone, as a first chunk does.
        has_last_ = false;
    }

    void set_ratio(double ratio) {
        in_use_guard guard(busy_);
        // check throws on a refused ratio, so last_ratio_ changes only when the library has
        // accepted the new one.
        check(src_set_ratio(state_, ratio));
        last_ratio_ = ratio;
        has_last_ = true;
    }

    std::unique_ptr<push_converter> clone() {
        in_use_guard guard(busy_);
        int code = SRC_E_OK;
        SRC_STATE *copy = src_clone(state_, &code);
        if (copy == nullptr)
            raise_library_error(code != SRC_E_OK ? code : SRC_E_NOMEM);
        // The copying constructor is private, which std::make_unique could not reach.
        return std::unique_ptr<push_converter>(new push_converter(*this, copy));
    }

    int converter() const { return converter_; }
    int channels() const { return channels_; }
    py::object last_ratio() const { return has_last_ ? py::object(py::float_(last_ratio_)) : py::object(py::none()); }

private:
    // busy_ is left out on purpose: clone holds the source's flag at this moment, and a copied
    // true would lock the new object for good.
    push_converter(const push_converter &source, SRC_STATE *copy)
        : state_(copy),
          converter_(source.converter_),
          channels_(source.channels_),
          last_ratio_(source.last_ratio_),
          has_last_(source.has_last_) {}

    static void check(int code) {
        if (code != SRC_E_OK)
            raise_library_error(code);
    }

    SRC_STATE *state_ = nullptr;
    int converter_;
    int channels_;
    // The ratio of the last chunk (or of set_ratio): where the next chunk's
    // ramp starts, which sets the room its calls get.
    double last_ratio_ = 0.0;
    // Until this is true last_ratio_ means nothing: process uses the chunk's own ratio instead,
    // and Python sees None.
    bool has_last_ = false;
    std::atomic<bool> busy_{false};
};

// A whole signal as one stream: every frame in, drained to the end.
py::array_t<float> resample_stream(const float_block &in, double ratio, int converter) {
    // A block that is not two-dimensional gets a count of 0 here and is then refused by
    // block_frames, whose message names 0 channels.
    const int channels = in.ndim() == 2 ? static_cast<int>(in.shape(1)) : 0;
    const long frames = block_frames(in, channels);
    // There is no earlier chunk to ramp from, so both ends are the same ratio: 1000 frames at 0.5
    // get room for 564.
    const long room = src_is_valid_ratio(ratio) ? chunk_room(frames, ratio, ratio) : 1;
    output_buffer out(channels);
    int code = SRC_E_OK;
    chunk_result result;
    {
        py::gil_scoped_release nogil;
        if (SRC_STATE *state = src_new(converter, channels, &code)) {
            result = convert_chunk(state, in.data(), frames, channels, ratio, true, room, out);
            // convert_chunk returns its failures as values, so the state is deleted on success and
            // failure alike.
            src_delete(state);
        }
    }
    // When src_new gives no state, result still holds its default ok, so the code is looked at
    // first.
    if (code != SRC_E_OK)
        raise_library_error(code);
    if (result.status != chunk_status::ok)
        raise_chunk_error(result);
    return out.release();
}

// src_simple: one call, with room for out_frames frames.
py::array_t<float> simple(const float_block &in, double ratio, int converter, long out_frames) {
    const int channels = in.ndim() == 2 ? static_cast<int>(in.shape(1)) : 0;
    const long frames = block_frames(in, channels);
    output_buffer out(channels);
    // The sign is tested before the cast, which would turn -1 into an enormous size. All the room
    // is made up front, as there is only one call.
    if (out_frames < 0 || !out.make_room(static_cast<std::size_t>(out_frames)))
        throw std::bad_alloc();
    static const float no_input[1] = {0.0f};
    SRC_DATA data{};
    data.data_in = frames > 0 ? in.data() : no_input;
    data.in_frames = frames;
    data.data_out = out.end();
    data.out_frames = out_frames;
    data.ratio = ratio;
    int code = SRC_E_OK;
    {
        py::gil_scoped_release nogil;
        code = src_simple(&data, converter, channels);
    }
    if (code != SRC_E_OK)
        raise_library_error(code);
    // make_room does not count frames as made; add does, and release then trims the room left
    // over.
    out.add(static_cast<std::size_t>(data.out_frames_made));
    return out.release();
}

}  // namespace

// clone returns a std::unique_ptr, the default holder of py::class_, so Python takes over the new
// converter without a copy.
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
