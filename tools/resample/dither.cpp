#include "dither.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_types.h"

namespace resample {

namespace {

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15u;

// A uniform value in [0, 1) from the top 53 bits of the next word.
double uniform(std::uint64_t &state) {
    state += kGolden;
    return static_cast<double>(splitmix_mix(state) >> 11) * 0x1.0p-53;
}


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
    std::vector<unsigned char> block(1 << 16);
    std::uint64_t h = 0, length = 0, word = 0;
    unsigned filled = 0;  // bytes of `word` so far
    for (;;) {
        const ssize_t got = pread(fd, block.data(), block.size(), static_cast<off_t>(length));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return kStreamDitherSeed;
        if (got == 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            word |= static_cast<std::uint64_t>(block[static_cast<size_t>(i)]) << (8 * filled);
            if (++filled == 8) {
                h = splitmix_mix(h ^ word);
                word = 0;
                filled = 0;
            }
        }
        length += static_cast<std::uint64_t>(got);
    }
    if (filled > 0)
        h = splitmix_mix(h ^ word);
    return splitmix_mix(h ^ length);
}

TpdfDither::TpdfDither(int channels, std::uint64_t seed) : state_(static_cast<size_t>(channels)) {
    // Each channel starts at a point of the generator's cycle scattered by
    // the mixing function, so the channels' sequences do not overlap in any
    // length of audio.
    for (size_t c = 0; c < state_.size(); ++c)
        state_[c] = splitmix_mix(seed + c * kGolden);
}

double TpdfDither::next(int channel) {
    std::uint64_t &state = state_[static_cast<size_t>(channel)];
    const double a = uniform(state);
    const double b = uniform(state);
    return a + b - 1.0;
}

}  // namespace resample
