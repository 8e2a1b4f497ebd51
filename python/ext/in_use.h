// One converter object must not be used by two threads at once. Converting
// runs without the GIL, so a second thread could otherwise enter the same
// object; this guard turns that into a RuntimeError instead of a corrupted
// stream. It also refuses a supply function that calls back into its own
// object.
#ifndef QUILVANE_PY_IN_USE_H
#define QUILVANE_PY_IN_USE_H

#include <atomic>
#include <stdexcept>

class in_use_guard {
public:
    explicit in_use_guard(std::atomic<bool> &flag) : flag_(flag) {
        if (flag_.exchange(true, std::memory_order_acquire))
            throw std::runtime_error("this quilvane object is already in use (by another thread, or by its own supply function)");
    }
    ~in_use_guard() { flag_.store(false, std::memory_order_release); }
    in_use_guard(const in_use_guard &) = delete;
    in_use_guard &operator=(const in_use_guard &) = delete;

private:
    std::atomic<bool> &flag_;
};

#endif
