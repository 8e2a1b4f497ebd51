// Writes the pieces of a parallel stream (parallel_stream.h) to the sink in
// output order, on a thread of its own, as the workers finish them: so the
// sink's work (handing a file's samples on) goes on beside the walk
// instead of after it. What can be done a piece at a time belongs in the
// stage, on the workers.
#ifndef QUILVANE_PARALLEL_PIECE_WRITER_H
#define QUILVANE_PARALLEL_PIECE_WRITER_H

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "parallel/piece_pool.h"

class PieceWriter {
public:
    using Sink = StagedSink;

    // At most `most_in_flight` pieces are handed on and not yet written, or
    // `most_waiting` while `stage_ready` (may be empty) says the pool's stage
    // would wait.
    PieceWriter(PiecePool &pool, const Sink &sink, std::size_t most_in_flight, std::size_t most_waiting,
                std::function<bool()> stage_ready);
    // Stops after the piece being written, if any, and joins the thread.
    ~PieceWriter();
    PieceWriter(const PieceWriter &) = delete;
    PieceWriter &operator=(const PieceWriter &) = delete;

    // Waits until another piece may be handed on; false once writing has
    // failed (finish tells how).
    bool wait_for_room();
    // A piece submitted to the pool, written after those handed on before it.
    void add(Piece *piece);
    // A written piece, for its buffers, or null.
    Piece *take_spare();
    // Waits until every piece handed on is written. Returns SRC_E_OK or the
    // code of a piece that failed; an exception the stage or the sink threw
    // is thrown again here.
    int finish();
    long long frames_written();

private:
    void work();

    PiecePool &pool_;
    const Sink &sink_;
    const std::size_t most_in_flight_;
    const std::size_t most_waiting_;
    const std::function<bool()> stage_ready_;

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Piece *> queue_;     // handed on, not yet written, in output order
    std::vector<Piece *> spare_;
    bool no_more_ = false;          // finish or the destructor: nothing more comes
    int code_ = 0;                  // of the first piece that failed
    bool failed_ = false;
    std::exception_ptr thrown_;
    long long written_ = 0;
    std::thread thread_;
};

#endif
