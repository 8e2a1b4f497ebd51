/*
 * Converts pieces on a fixed set of worker threads, runs the optional stage on the results and
 * lets a caller wait for a given piece. A submitted piece goes through queue_ to a worker; if the
 * stage cannot run once it is converted, it rests in unstaged_ until a worker takes it for the
 * stage alone. lock_ guards both queues, the stop flag and the pieces' results. The queues hold
 * bare pointers, so a piece must outlive its time here.
 */
#include "parallel/piece_pool.h"

#include <algorithm>
#include <chrono>

PiecePool::PiecePool(int workers, int converter, int channels, double ratio, int history_frames,
                     FrameStage stage, std::function<bool()> stage_ready)
    : converter_(converter), channels_(channels), ratio_(ratio), history_frames_(history_frames),
      stage_(std::move(stage)), stage_ready_(std::move(stage_ready)) {
    threads_.reserve(static_cast<std::size_t>(workers));
    for (int i = 0; i < workers; ++i)
        threads_.emplace_back([this] { work(); });
}

// Pieces still queued are dropped without being marked done, so nobody may be waiting for one. A
// worker busy with a piece finishes with it before it sees stopping_.
PiecePool::~PiecePool() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
        queue_.clear();
        unstaged_.clear();
    }
    wake_.notify_all();
    for (std::thread &t : threads_)
        t.join();
}

void PiecePool::submit(Piece *piece) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        queue_.push_back(piece);
    }
    wake_.notify_one();
}

int PiecePool::wait(Piece *piece) {
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [piece] { return piece->done; });
    return piece->code;
}

void PiecePool::work() {
    SRC_STATE *state = nullptr;
    for (;;) {
        Piece *piece = nullptr;
        bool made = false;  // converted already, waiting for the stage only
        {
            std::unique_lock<std::mutex> hold(lock_);
            // The stage first, in output order, once it can run; else a piece
            // to convert. Pieces waiting for the stage are looked at again
            // every millisecond while there is nothing to convert: a worker
            // that waited in the stage could convert nothing meanwhile.
            while (!stopping_) {
                if (!unstaged_.empty() && stage_can_run()) {
                    made = true;
                    piece = unstaged_.front();
                    unstaged_.pop_front();
                    break;
                }
                if (!queue_.empty()) {
                    piece = queue_.front();
                    queue_.pop_front();
                    break;
                }
                if (unstaged_.empty())
                    wake_.wait(hold);
                else
                    wake_.wait_for(hold, std::chrono::milliseconds(1));
            }
            if (stopping_)
                break;
        }
        const int code = made ? SRC_E_OK : convert(state, *piece);
        if (!made && code == SRC_E_OK && stage_ && !stage_can_run()) {
            // In output order, which the writer needs them in.
            std::lock_guard<std::mutex> hold(lock_);
            const auto later = std::upper_bound(
                unstaged_.begin(), unstaged_.end(), piece,
                [](const Piece *a, const Piece *b) { return a->start.out_start < b->start.out_start; });
            // With pieces starting at 0 and 2000 waiting, one starting at 1000 goes between them.
            // No wake-up is needed, as this worker loops back and looks at the list itself.
            unstaged_.insert(later, piece);
            continue;
        }
        const std::exception_ptr thrown = code == SRC_E_OK ? run_stage(*piece) : nullptr;
        {
            std::lock_guard<std::mutex> hold(lock_);
            // Set together under the lock, so a waiter that sees `done` also sees the code and the
            // exception.
            piece->code = code;
            piece->thrown = thrown;
            piece->done = true;
        }
        // Each waiter wants its own piece, so waking just one could wake the wrong one.
        done_.notify_all();
    }
    src_delete(state);
}

// An exception that left the thread's function would end the program, so it is caught here and
// carried in the piece.
std::exception_ptr PiecePool::run_stage(Piece &piece) const {
    if (!stage_)
        return nullptr;
#if defined(__cpp_exceptions)
    try {
        stage_(piece.out_data, piece.start.out_count, piece.start.out_start, piece.staged);
    } catch (...) {
        return std::current_exception();
    }
#else
    stage_(piece.out_data, piece.start.out_count, piece.start.out_start, piece.staged);
#endif
    return nullptr;
}

// `state` is the worker's own converter, made for its first piece and then reused; if creating it
// fails it stays null, and the next piece tries again.
int PiecePool::convert(SRC_STATE *&state, Piece &piece) const {
    if (state == nullptr) {
        int error = SRC_E_OK;
        state = src_new(converter_, channels_, &error);
        if (state == nullptr)
            return error;
    }
    // Null means the input is still in chunks. With in_pos = 1000 and 100 history frames, frames
    // 900 to 999 become the history and the body starts at 1000.
    if (piece.history_data == nullptr) {
        const long long at = piece.start.in_pos;
        float *history = piece.history.reserve(static_cast<std::size_t>(history_frames_) * channels_);
        copy_span(piece.input, channels_, at - history_frames_, at, piece.input_length, history);
        float *body = piece.body.reserve(static_cast<std::size_t>(piece.body_frames) * channels_);
        copy_span(piece.input, channels_, at, at + piece.body_frames, piece.input_length, body);
        piece.history_data = history;
        piece.body_data = body;
        piece.input.parts.clear();  // the chunks may go as soon as the window lets them
    }
    return convert_piece(state, ratio_, piece.start, piece.history_data, history_frames_, piece.body_data,
                         piece.body_frames, piece.out_data);
}
