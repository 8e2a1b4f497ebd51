/*
 * Finds the seed either on a thread started by the constructor or inside the first get(), and
 * keeps it for later calls; lock_ guards the result and found_ wakes waiting callers.
 */
#include "dither_seed.h"

#include "dither.h"

namespace resample {

DitherSeed::DitherSeed(int fd, bool beside) : fd_(fd), beside_(beside) {
    if (beside_)
        thread_ = std::thread([this] {
            // Read without the lock, so ready() can answer meanwhile.
            const std::uint64_t seed = dither_seed_of(fd_);
            {
                std::lock_guard<std::mutex> hold(lock_);
                seed_ = seed;
                known_ = true;
            }
            found_.notify_all();
        });
}

DitherSeed::~DitherSeed() {
    if (thread_.joinable())
        thread_.join();
}

std::uint64_t DitherSeed::get() {
    std::unique_lock<std::mutex> hold(lock_);
    // Found with the lock held, so a second caller waits instead of reading the file again.
    if (!beside_ && !known_) {
        seed_ = dither_seed_of(fd_);
        known_ = true;
    }
    found_.wait(hold, [this] { return known_; });
    return seed_;
}

bool DitherSeed::ready() {
    std::lock_guard<std::mutex> hold(lock_);
    return known_ || !beside_;
}

}  // namespace resample
