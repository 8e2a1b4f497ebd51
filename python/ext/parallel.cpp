// One whole signal on several threads, and the pieces of a signal for a
// cluster: found on the client from its length alone, converted on the
// workers. The same bits as resample_stream in every case. The GIL is
// released around the library's work.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "bindings.h"
#include "blocks.h"
#include "quilvane.hpp"
#include "parallel/parallel_stream.h"
#include "parallel/piece_walk.h"
#include "quilvane.h"

namespace py = pybind11;

namespace {

// A code of the parallel facility or of the library, as the package raises it.
[[noreturn]] void raise_code(int code) {
    if (code == FEED_E_STUCK)
        throw std::runtime_error("the converter neither used input nor made output; please report this");
    if (code == PARALLEL_E_PIECE)
        throw std::runtime_error("a piece of the stream came out short; please report this");
    throw quilvane::error(code);
}

py::array_t<float> resample_threads(const float_block &in, double ratio, int converter, int threads) {
    const int channels = in.ndim() == 2 ? static_cast<int>(in.shape(1)) : 0;
    const long frames = block_frames(in, channels);
    output_buffer out(channels);
    const std::size_t frame_bytes = static_cast<std::size_t>(channels > 0 ? channels : 1) * sizeof(float);
    bool no_memory = false;
    int code = SRC_E_OK;
    {
        py::gil_scoped_release nogil;
        // Room for the whole stream at once, as the serial loop gives it, so
        // that the output never moves; untouched pages cost nothing. Where
        // that much cannot be had, the output grows as it comes.
        ParallelOptions options;
        options.threads = threads;
        // The workers write in place, into room for the whole stream as the
        // serial loop gives it (untouched pages cost nothing). Should the
        // stream not fit, the pieces past the room come through the sink, in
        // order, after every piece written in place: so the output may grow
        // (and move) then without a worker writing into it.
        if (src_is_valid_ratio(ratio)) {
            const long room = whole_input_out_frames(frames, ratio);
            if (out.make_room(static_cast<std::size_t>(room))) {
                options.out = out.end();
                options.out_frames = room;
            }
        }
        code = parallel_convert_whole(
            converter, channels, ratio, in.data(), frames,
            [&](const float *made, long n) {
                if (made == out.end()) {  // written in place
                    out.add(static_cast<std::size_t>(n));
                    return;
                }
                if (no_memory || !out.make_room(static_cast<std::size_t>(n))) {
                    no_memory = true;
                    return;
                }
                std::memcpy(out.end(), made, static_cast<std::size_t>(n) * frame_bytes);
                out.add(static_cast<std::size_t>(n));
            },
            options, nullptr);
    }
    if (code != SRC_E_OK)
        raise_code(code);
    if (no_memory)
        throw std::bad_alloc();
    return out.release();
}

using piece_tuple = std::tuple<long long, long, long long, double, long long>;

// (history frames, [(out_start, out_count, in_pos, frac, in_next), ...])
std::tuple<int, std::vector<piece_tuple>> walk_pieces(long frames, int channels, double ratio, int converter,
                                                      const std::vector<long long> &cuts) {
    if (frames < 0)
        throw std::invalid_argument("frames must be 0 or more");
    std::vector<PieceStart> pieces;
    int history = 0;
    int code = SRC_E_OK;
    {
        py::gil_scoped_release nogil;
        code = walk_whole_input(converter, channels, ratio, frames, cuts, pieces, history);
    }
    if (code != SRC_E_OK)
        raise_code(code);
    std::vector<piece_tuple> found;
    found.reserve(pieces.size());
    for (const PieceStart &p : pieces)
        found.emplace_back(p.out_start, p.out_count, p.in_pos, p.frac, p.in_next);
    return {history, found};
}

// One piece: `history` the frames before its first position, `body` the
// frames from it on (zeros outside the signal, as walk_pieces's caller
// cut them).
py::array_t<float> convert_one_piece(const float_block &history, const float_block &body, double ratio,
                                     int converter, long out_count, double frac) {
    const int channels = body.ndim() == 2 ? static_cast<int>(body.shape(1)) : 0;
    const long body_frames = block_frames(body, channels);
    const long history_frames = block_frames(history, channels);
    if (out_count < 0)
        throw std::invalid_argument("out_count must be 0 or more");
    py::array_t<float> out({static_cast<py::ssize_t>(out_count), static_cast<py::ssize_t>(channels)});
    float *into = out.mutable_data();
    int code = SRC_E_OK;
    {
        py::gil_scoped_release nogil;
        int error = SRC_E_OK;
        SRC_STATE *state = src_new(converter, channels, &error);
        if (state == nullptr) {
            code = error;
        } else {
            PieceStart piece;
            piece.out_count = out_count;
            piece.frac = frac;
            code = convert_piece(state, ratio, piece, history.data(), static_cast<int>(history_frames), body.data(),
                                 body_frames, into);
            src_delete(state);
        }
    }
    if (code != SRC_E_OK)
        raise_code(code);
    return out;
}

}  // namespace

void bind_parallel(py::module_ &m) {
    m.def("resample_threads", &resample_threads, py::arg("block"), py::arg("ratio"), py::arg("converter"),
          py::arg("threads"));
    m.def("walk_pieces", &walk_pieces, py::arg("frames"), py::arg("channels"), py::arg("ratio"),
          py::arg("converter"), py::arg("cuts"));
    m.def("convert_piece", &convert_one_piece, py::arg("history"), py::arg("body"), py::arg("ratio"),
          py::arg("converter"), py::arg("out_count"), py::arg("frac"));
}
