// Samples that are no number (NaN) or infinite. One of them in the input
// would spread through the converter's filter into hundreds of output
// samples, and an integer output would hold a dropout or a full-scale burst
// in their place; they are refused, or replaced by 0 where asked.
#ifndef QUILVANE_RESAMPLE_NON_FINITE_H
#define QUILVANE_RESAMPLE_NON_FINITE_H

#include <cstdint>
#include <string>

namespace resample {

enum class NonFiniteChoice { kFail, kZero };

// Watches the input's samples as they are read, block by block, counting
// frames from the first.
class NonFiniteGuard {
public:
    // `name` is the input as messages name it ("'in.wav'").
    NonFiniteGuard(std::string name, int channels, NonFiniteChoice choice);

    // Checks the next `frames` frames: throws Failure at the first
    // non-finite sample, or with kZero sets each to 0.
    void check(float *samples, long frames);
    void check(double *samples, long frames);

    // With kZero: how many were replaced, and a warning that says so ("" for
    // none).
    std::uint64_t replaced() const { return replaced_; }
    std::string warning() const;

private:
    template <typename Sample>
    void check_block(Sample *samples, long frames);

    std::string name_;
    int channels_;
    NonFiniteChoice choice_;
    std::int64_t frame_ = 0;  // the first frame of the next block
    std::uint64_t replaced_ = 0;
    std::string first_;  // where the first replaced one was
};

}  // namespace resample

#endif
