#include "parallel/piece_pool.h"

PiecePool::PiecePool(int workers, int converter, int channels, double ratio, int history_frames,
                     FrameStage stage)
    : converter_(converter), channels_(channels), ratio_(ratio), history_frames_(history_frames),
      stage_(std::move(stage)) {
    threads_.reserve(static_cast<std::size_t>(workers));
    for (int i = 0; i < workers; ++i)
        threads_.emplace_back([this] { work(); });
}

PiecePool::~PiecePool() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
        queue_.clear();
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
        Piece *piece;
        {
            std::unique_lock<std::mutex> hold(lock_);
            wake_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                break;
            piece = queue_.front();
            queue_.pop_front();
        }
        const int code = convert(state, *piece);
        std::exception_ptr thrown;
        if (code == SRC_E_OK && stage_) {
#if defined(__cpp_exceptions)
            try {
                stage_(piece->out_data, piece->start.out_count, piece->start.out_start, piece->staged);
            } catch (...) {
                thrown = std::current_exception();
            }
#else
            stage_(piece->out_data, piece->start.out_count, piece->start.out_start, piece->staged);
#endif
        }
        {
            std::lock_guard<std::mutex> hold(lock_);
            piece->code = code;
            piece->thrown = thrown;
            piece->done = true;
        }
        done_.notify_all();
    }
    src_delete(state);
}

int PiecePool::convert(SRC_STATE *&state, Piece &piece) const {
    if (state == nullptr) {
        int error = SRC_E_OK;
        state = src_new(converter_, channels_, &error);
        if (state == nullptr)
            return error;
    }
    return convert_piece(state, ratio_, piece.start, piece.history.data(), history_frames_, piece.body_data,
                         piece.body_frames, piece.out_data);
}
