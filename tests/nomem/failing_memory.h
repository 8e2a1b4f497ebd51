// The allocator of the allocation-failure tests: it counts the blocks it
// hands out and fails exactly the n-th request when asked to.
#ifndef QUILVANE_TESTS_FAILING_MEMORY_H
#define QUILVANE_TESTS_FAILING_MEMORY_H

namespace failing_memory {

// Fail the request with this 1-based number (counted from the last arm());
// 0 lets every request succeed.
void arm(long fail_at);
long requests();  // requests since the last arm(), failed ones included
long live();      // blocks handed out and not yet freed

}  // namespace failing_memory

#endif
