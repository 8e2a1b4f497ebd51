// Pull mode: the converter asks a Python supply function for input while it
// fills the caller's output. The GIL is released around the C++ layer's
// read and taken again inside the supply function, around the Python call.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "bindings.h"
#include "blocks.h"
#include "in_use.h"
#include "quilvane.hpp"

namespace py = pybind11;

namespace {

class pull_converter {
    // The converter's supply function: the Python one, through its owner.
    struct python_supply {
        pull_converter *owner;
        std::span<const float> operator()() const { return owner->next_block(); }
    };

public:
    pull_converter(py::object supply, int converter, int channels)
        : supply_(std::move(supply)),
          stream_(static_cast<quilvane::converter_type>(converter), channels, python_supply{this}),
          converter_(converter) {}
    pull_converter(const pull_converter &) = delete;
    pull_converter &operator=(const pull_converter &) = delete;

    py::array_t<float> read(long frames, double ratio) {
        in_use_guard guard(busy_);
        // A kept failure and a bad ratio are refused before anything else:
        // the layer checks both on a read of no frames, which asks nothing of
        // the supply function.
        (void)stream_.read({}, ratio);
        const int channels = stream_.channels();
        const auto per_frame = static_cast<std::size_t>(channels);
        output_buffer out(channels);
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

        raised_ = false;
        try {
            const std::span<float> room(out.end(), static_cast<std::size_t>(frames - kept) * per_frame);
            py::gil_scoped_release nogil;
            out.add(stream_.read(room, ratio).size() / per_frame);
        } catch (...) {
            keep(out);
            throw;
        }
        if (raised_) {
            // The layer has returned the frames made before the supply
            // function raised and holds its exception for the next read.
            // Here read() either fills its output or raises: the frames wait
            // for the next read, and the exception comes out now.
            keep(out);
            (void)stream_.read({}, ratio);
            throw std::logic_error("the supply function's exception was not kept; please report this");
        }
        return out.release();
    }

    void reset() {
        in_use_guard guard(busy_);
        stream_.reset();
        chunk_ = py::none();
        kept_.clear();
    }

    int converter() const { return converter_; }
    int channels() const { return stream_.channels(); }

private:
    // Asked by the converter, without the GIL, whenever its input is used up.
    std::span<const float> next_block() {
        py::gil_scoped_acquire gil;
        try {
            // The last chunk is used up; it is released before the next one
            // is asked for.
            chunk_ = py::none();
            py::object next = supply_();
            if (next.is_none())
                return {};
            auto block = py::cast<float_block>(next);
            const long frames = block_frames(block, stream_.channels());
            const std::span<const float> samples(block.data(),
                                                 static_cast<std::size_t>(frames) * static_cast<std::size_t>(stream_.channels()));
            chunk_ = std::move(block);
            return samples;
        } catch (...) {
            raised_ = true;
            throw;
        }
    }

    // Puts every frame of this read back in front of the kept ones: nothing
    // the supply function gave is lost.
    void keep(output_buffer &out) {
        const auto samples = out.made() * static_cast<std::size_t>(stream_.channels());
        kept_.insert(kept_.begin(), out.end() - samples, out.end());
    }

    py::object supply_;
    py::object chunk_ = py::none();  // the input the converter is reading
    quilvane::pull_converter<python_supply> stream_;
    int converter_;
    std::vector<float> kept_;  // frames made before supply raised
    bool raised_ = false;      // the supply function raised during this read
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
