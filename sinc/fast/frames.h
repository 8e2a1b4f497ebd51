// The frames of a batch as the routes take them, with the syntax of an
// array of SINC_FRAME: f[i].buf_pos, f[i].fixed_step, f + i. The batch holds
// what its frames share once, and an entry for each frame (SINC_BATCH);
// f[i] is frame i whole, by value, of which a route that inlines it loads
// only the fields it reads.
#ifndef QUILVANE_SINC_FAST_FRAMES_H
#define QUILVANE_SINC_FAST_FRAMES_H

#if !defined(QUILVANE_SINC_FAST_ISA_H)
#error "include sinc/fast/isa.h first"
#endif

namespace {

class FastFrames {
public:
    explicit FastFrames(const SINC_BATCH *batch) : entry_(batch->entries), batch_(batch) {}
    FastFrames(const SINC_ENTRY *entry, const SINC_BATCH *batch) : entry_(entry), batch_(batch) {}
    // Always inlined, so that the fields a route does not read cost nothing.
    // (A function that takes a frame by reference and is not inlined gets a
    // copy of it in memory.)
    [[gnu::always_inline]] SINC_FRAME operator[](int i) const { return sinc_batch_frame(*batch_, entry_[i]); }
    [[gnu::always_inline]] FastFrames operator+(int i) const { return FastFrames(entry_ + i, batch_); }

    // The two words apart, for a call that is not inlined: GCC builds a
    // view passed whole in memory and loads its registers from there.
    const SINC_ENTRY *entries() const { return entry_; }
    const SINC_BATCH *batch() const { return batch_; }

private:
    const SINC_ENTRY *entry_;  // f[0]'s
    const SINC_BATCH *batch_;
};

}  // namespace

#endif
