/*
 * Hands finished pieces to the sink in the order they were added, whichever worker finishes first.
 * The owner calls wait_for_room, submits a piece to the pool and adds it here; the writer thread
 * waits for the front piece, writes it and moves it to the spares for reuse. The first failure
 * stops the thread for good, and finish reports it. The queue, the spares and the outcome are
 * shared under one lock, with one condition variable for every change.
 */
#include "parallel/piece_writer.h"

PieceWriter::PieceWriter(PiecePool &pool, const Sink &sink, std::size_t most_in_flight, std::size_t most_waiting,
                         std::function<bool()> stage_ready)
    : pool_(pool), sink_(sink), most_in_flight_(most_in_flight), most_waiting_(most_waiting),
      stage_ready_(std::move(stage_ready)) {
    // Started last, since work() uses the other members at once.
    thread_ = std::thread([this] { work(); });
}

PieceWriter::~PieceWriter() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        no_more_ = true;
        // Also releases a work() that is waiting for a piece; one already in the pool's wait or in
        // the sink finishes that first.
        failed_ = true;  // what is still queued is not written
    }
    changed_.notify_all();
    thread_.join();
}

bool PieceWriter::wait_for_room() {
    std::unique_lock<std::mutex> hold(lock_);
    // Once the stage can run, no more than the usual few until the pieces
    // made meanwhile are written.
    changed_.wait(hold, [this] {
        const bool waiting = stage_ready_ && !stage_ready_();
        // With limits of 4 and 16, ten queued pieces leave room while the stage would wait; once
        // it can run, the queue must fall below 4.
        return failed_ || queue_.size() < (waiting ? most_waiting_ : most_in_flight_);
    });
    return !failed_;
}

void PieceWriter::add(Piece *piece) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        queue_.push_back(piece);
    }
    changed_.notify_all();
}

Piece *PieceWriter::take_spare() {
    std::lock_guard<std::mutex> hold(lock_);
    if (spare_.empty())
        return nullptr;
    Piece *p = spare_.back();
    spare_.pop_back();
    return p;
}

int PieceWriter::finish() {
    std::unique_lock<std::mutex> hold(lock_);
    no_more_ = true;
    changed_.notify_all();
    // A failure leaves its piece queued, so an empty queue alone would never end this wait.
    changed_.wait(hold, [this] { return failed_ || queue_.empty(); });
#if defined(__cpp_exceptions)
    if (thrown_)
        std::rethrow_exception(thrown_);
#endif
    return code_;
}

long long PieceWriter::frames_written() {
    std::lock_guard<std::mutex> hold(lock_);
    return written_;
}

void PieceWriter::work() {
    for (;;) {
        Piece *piece;
        {
            std::unique_lock<std::mutex> hold(lock_);
            changed_.wait(hold, [this] { return failed_ || no_more_ || !queue_.empty(); });
            if (failed_ || queue_.empty())
                return;
            // The piece stays at the front while it is written, so it still counts against the
            // limit and finish cannot return before the sink is done with it.
            piece = queue_.front();
        }
        const int code = pool_.wait(piece);
        bool ok = code == 0;
        if (ok && piece->thrown) {
            std::lock_guard<std::mutex> hold(lock_);
            thrown_ = piece->thrown;
            ok = false;
        }
        if (ok) {
#if defined(__cpp_exceptions)
            // An exception leaving the thread's function would end the process, so it is kept for
            // finish to throw again.
            try {
                sink_(piece->out_data, piece->start.out_count, piece->staged.get());
            } catch (...) {
                std::lock_guard<std::mutex> hold(lock_);
                thrown_ = std::current_exception();
                ok = false;
            }
#else
            sink_(piece->out_data, piece->start.out_count, piece->staged.get());
#endif
        }
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (ok) {
                queue_.pop_front();
                // Spare only now that the sink has returned, because the owner may overwrite its
                // buffers.
                spare_.push_back(piece);
                written_ += piece->start.out_count;
            } else {
                // Stays 0 when the stage or sink threw; thrown_ carries that failure.
                code_ = code;
                failed_ = true;
            }
        }
        changed_.notify_all();
        if (!ok)
            return;
    }
}
