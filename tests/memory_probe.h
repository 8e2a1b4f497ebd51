// The heap layer of the test program: plain calloc, malloc and free unless a
// test arms it, when it logs every block and can make one allocation fail.
#ifndef QUILVANE_TESTS_MEMORY_PROBE_H
#define QUILVANE_TESTS_MEMORY_PROBE_H

#include <cstddef>
#include <vector>

namespace memory_probe {

struct Allocation {
    void *block;
    std::size_t bytes;
    bool zeroed;
};

struct Log {
    std::vector<Allocation> allocations;  // in order, the failed one excluded
    std::vector<void *> frees;            // in order, null frees excluded
    int attempts = 0;                     // allocations asked for, the failed one included
};

// Starts logging; the allocation with index fail_at (0 = the first) fails,
// or none when fail_at is negative.
void arm(int fail_at = -1);
// Stops logging and failing; returns what was logged.
Log disarm();

// While bytes is above 0, every zero-filled allocation of at least that many
// bytes is a fresh read-only mapping (zeros, as the allocator promises), so
// that any write to it faults: code that must leave zero-filled memory alone
// can be held to it. 0 turns it off; blocks handed out stay read-only until
// they are freed.
void read_only_zero_blocks(std::size_t bytes);

// While on, every allocation that does not promise zeros is filled with
// 0xFF bytes (each double a NaN) before it is handed out, so that code that
// reads such memory before writing it shows in its results.
void poison_plain_blocks(bool on);

}  // namespace memory_probe

#endif
