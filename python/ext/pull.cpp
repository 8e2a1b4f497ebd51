// Pull mode: the library asks a Python supply function for input while it
// fills the caller's output. The GIL is released around src_callback_read
// and taken again inside the supply trampoline, around the Python call.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include "bindings.h"
#include "blocks.h"
#include "in_use.h"
#include "library_error.h"
#include "quilvane.h"

namespace py = pybind11;

namespace {

class pull_converter {
public:
    pull_converter(py::object supply, int converter, int channels)
        : supply_(std::move(supply)), converter_(converter), channels_(channels) {
        int code = SRC_E_OK;
        state_ = src_callback_new(&pull_converter::feed, converter, channels, &code, this);
        if (state_ == nullptr)
            raise_library_error(code != SRC_E_OK ? code : SRC_E_NOMEM);
    }
    ~pull_converter() { src_delete(state_); }
    pull_converter(const pull_converter &) = delete;
    pull_converter &operator=(const pull_converter &) = delete;

    py::array_t<float> read(long frames, double ratio) {
        in_use_guard guard(busy_);
        if (failure_ != SRC_E_OK)
            raise_library_error(failure_);
        // A bad ratio is the caller's mistake, not the stream's: refused
        // here, before the library would record it.
        if (!src_is_valid_ratio(ratio))
            raise_library_error(SRC_E_RATIO_RANGE);
        const auto per_frame = static_cast<std::size_t>(channels_);
        output_buffer out(channels_);
        if (frames < 0 || !out.make_room(static_cast<std::size_t>(frames)))
            throw std::bad_alloc();

        // Frames made before a supply function failed come first.
        const long kept = std::min<long>(frames, static_cast<long>(kept_.size() / per_frame));
        if (kept > 0) {
            std::memcpy(out.end(), kept_.data(), static_cast<std::size_t>(kept) * per_frame * sizeof(float));
            kept_.erase(kept_.begin(), kept_.begin() + kept * static_cast<long>(per_frame));
            out.add(static_cast<std::size_t>(kept));
        }
        if (kept == frames)
            return out.release();

        out_start_ = out.end();
        out_frames_ = frames - kept;
        long got = 0;
        {
            py::gil_scoped_release nogil;
            got = src_callback_read(state_, ratio, out_frames_, out_start_);
        }
        out.add(static_cast<std::size_t>(got));

        if (thrown_) {
            // Nothing the supply function gave is lost: the library keeps
            // its pending input, and the frames made so far wait for the
            // next read.
            kept_.insert(kept_.begin(), out.end() - out.made() * per_frame, out.end());
            if (got == 0)
                own_overlap_ = true;
            std::rethrow_exception(std::exchange(thrown_, nullptr));
        }
        if (got == 0) {
            // The recorded code may still be the one that stopped the call
            // in which supply raised; a failure of this call is any other.
            const int code = src_error(state_);
            if (code != SRC_E_OK && !(own_overlap_ && code == SRC_E_OVERLAP)) {
                failure_ = code;
                raise_library_error(code);
            }
        }
        return out.release();
    }

    void reset() {
        in_use_guard guard(busy_);
        const int code = src_reset(state_);
        if (code != SRC_E_OK)
            raise_library_error(code);
        chunk_ = py::none();
        kept_.clear();
        failure_ = SRC_E_OK;
        own_overlap_ = false;
    }

    int converter() const { return converter_; }
    int channels() const { return channels_; }

private:
    // Called by the library, without the GIL, whenever its input is used up.
    static long feed(void *self, float **data) {
        auto *p = static_cast<pull_converter *>(self);
        py::gil_scoped_acquire gil;
        try {
            // The last chunk is used up; it is released before the next one
            // is asked for.
            p->chunk_ = py::none();
            py::object next = p->supply_();
            if (next.is_none())
                return 0;
            auto block = py::cast<float_block>(next);
            const long frames = block_frames(block, p->channels_);
            if (frames == 0)
                return 0;
            *data = const_cast<float *>(block.data());  // the library only reads it
            p->chunk_ = std::move(block);
            return frames;
        } catch (...) {
            p->thrown_ = std::current_exception();
            // Returning no frames would end the input and drain the stream.
            // No frames at an address inside the output instead make the
            // library refuse the pass as overlapping: the call ends with
            // nothing consumed or drained, and the next one asks again.
            *data = p->out_start_ + static_cast<std::size_t>(p->out_frames_) * static_cast<std::size_t>(p->channels_) - 1;
            return 0;
        }
    }

    py::object supply_;
    py::object chunk_ = py::none();  // the input the library is reading
    SRC_STATE *state_ = nullptr;
    int converter_;
    int channels_;
    std::exception_ptr thrown_;
    std::vector<float> kept_;        // frames made before supply raised
    float *out_start_ = nullptr;     // the output of the read in progress
    long out_frames_ = 0;
    int failure_ = SRC_E_OK;         // a failure of the library: sticks until reset
    bool own_overlap_ = false;
    std::atomic<bool> busy_{false};
};

}  // namespace

void bind_pull(py::module_ &m) {
    py::class_<pull_converter>(m, "PullConverter")
        .def(py::init<py::object, int, int>(), py::arg("supply"), py::arg("converter"), py::arg("channels"))
        .def("read", &pull_converter::read, py::arg("frames"), py::arg("ratio"))
        .def("reset", &pull_converter::reset)
        .def_property_readonly("converter", &pull_converter::converter)
        .def_property_readonly("channels", &pull_converter::channels);
}
