// A file's dither seed (dither_seed_of) found on a thread of its own while
// the rest goes on, or by the first that asks for it.
#ifndef QUILVANE_RESAMPLE_DITHER_SEED_H
#define QUILVANE_RESAMPLE_DITHER_SEED_H

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace resample {

class DitherSeed {
public:
    // `beside`: starts finding the seed of the file `fd` at once, on a
    // thread of its own; else the first get() finds it.
    DitherSeed(int fd, bool beside);
    // Waits for the thread, if any.
    ~DitherSeed();
    DitherSeed(const DitherSeed &) = delete;
    DitherSeed &operator=(const DitherSeed &) = delete;

    // The seed, once found; any thread may ask.
    std::uint64_t get();
    // Whether get() would return at once (or find it itself).
    bool ready();

private:
    const int fd_;
    const bool beside_;
    std::mutex lock_;
    std::condition_variable found_;
    bool known_ = false;
    std::uint64_t seed_ = 0;
    std::thread thread_;
};

}  // namespace resample

#endif
