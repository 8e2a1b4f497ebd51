#include "dither.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "file_types.h"

namespace resample {

namespace {

constexpr std::uint64_t kGolden = TpdfDither::kGolden;

}  // namespace

bool dither_wanted(DitherChoice choice, int subtype) {
    const int bits = pcm_bits(subtype);
    switch (choice) {
    case DitherChoice::kNone: return false;
    case DitherChoice::kTpdf: return bits > 0;
    case DitherChoice::kAuto: return bits > 0 && bits <= 16;
    }
    return false;
}

std::uint64_t dither_seed_of(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return kStreamDitherSeed;
    constexpr size_t kBlock = 1 << 16;
    std::vector<unsigned char> block(kBlock + 8);
    std::uint64_t h = 0, length = 0;
    size_t held = 0;  // bytes at the block's start not yet folded in
    const auto word_at = [&block](size_t at, size_t bytes) {
        std::uint64_t word = 0;
        for (size_t b = bytes; b-- > 0;)
            word = word << 8 | block[at + b];
        return word;
    };
    for (;;) {
        const ssize_t got = pread(fd, block.data() + held, kBlock, static_cast<off_t>(length));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return kStreamDitherSeed;
        if (got == 0)
            break;
        length += static_cast<std::uint64_t>(got);
        held += static_cast<size_t>(got);
        const size_t whole = held - held % 8;
        for (size_t at = 0; at < whole; at += 8)
            h = splitmix_mix(h ^ word_at(at, 8));
        std::copy(block.begin() + static_cast<long>(whole), block.begin() + static_cast<long>(held),
                  block.begin());
        held -= whole;
    }
    if (held > 0)  // the last word, padded with zero bytes
        h = splitmix_mix(h ^ word_at(0, held));
    return splitmix_mix(h ^ length);
}

TpdfDither::TpdfDither(int channels, std::uint64_t seed) : state_(static_cast<size_t>(channels)) {
    // Each channel starts at a point of the generator's cycle scattered by
    // the mixing function, so the channels' sequences do not overlap in any
    // length of audio.
    for (size_t c = 0; c < state_.size(); ++c)
        state_[c] = splitmix_mix(seed + c * kGolden);
}

TpdfDither::TpdfDither(int channels, std::uint64_t seed, std::int64_t frame) : TpdfDither(channels, seed) {
    // The generator's state only ever grows by kGolden, modulo 2^64.
    const std::uint64_t skip = 2u * static_cast<std::uint64_t>(frame) * kGolden;
    for (std::uint64_t &state : state_)
        state += skip;
}

}  // namespace resample
